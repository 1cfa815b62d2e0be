# Sourced by tests that run the program on JACK: its settings as a user would leave them, the JACK
# device at 48 kHz and 512 frames, input not muted. (The framework names the file after the
# program, its ".8526" taken for an extension.)
#   write_jack_settings   (into $HOME/.config/QF.settings)
write_jack_settings() {
    mkdir -p "$HOME/.config"
    cat >"$HOME/.config/QF.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML
}
