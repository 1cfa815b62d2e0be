#!/usr/bin/env bash
# Debian's Qtractor 0.9 on a virtual display and a private JACK server, with the ALSA sequencer's
# stand-in preloaded (these machines have no sequencer, and Qtractor starts no engine without
# one). From a session file: a track with QF.SEND named "BASS" and QF.8526 keyed by "SEND", a
# QF.SEND in jalv. Both plug-ins load and run (BASS is live on the key bus), QF.8526 is keyed
# across the processes (the tone comes back quieter once the key plays it), a name typed into
# QF.SEND's window marks the session modified and is live at once, and the saved session reopens
# with that name.
#   qtractor_test.sh QF.8526.so QF.SEND.so alsa-seq-standin.so qf-keybus
set -euo pipefail
. "$(dirname "$0")/../support/own_namespace.sh"
here=$(dirname "$(realpath "$0")")
for tool in qtractor jalv xdotool xwininfo; do
    command -v $tool >/dev/null || { echo "missing $tool: scripts/setup --test installs it"; exit 1; }
done
if [ -z "${QF_ON_DISPLAY:-}" ]; then
    QF_ON_DISPLAY=1 exec "$here/../support/with_window_manager.sh" -s 1600x900 "$0" "$@"
fi
source "$here/../support/window_waits.sh"
. "$here/../support/private_jack.sh"
standin=$(realpath "$3") keybus=$(realpath "$4")
export LV2_PATH=$(realpath "$(dirname "$1")/.."):$(realpath "$(dirname "$2")/..")
readonly compressor=https://quarterfold.example/plugins/qf8526 sender=https://quarterfold.example/plugins/qfsend
session=$work/session/keyed.qtr
mkdir -p "$work/session"

qtractor_pid=""
before_jack_stops() { [ -z "$qtractor_pid" ] || kill "$qtractor_pid" 2>/dev/null || true; }
# fail WHAT: what went wrong, Qtractor's output and what the key bus held, then the test fails.
fail() {
    echo "$1"
    echo "--- Qtractor's output:"; tail -n 30 "$work/qtractor.log" 2>/dev/null || true
    echo "--- the key bus:"; "$keybus" 2>&1 | head -n 4 || true
    import -window root "$PWD/qtractor-failure.png" 2>/dev/null && echo "the screen then: $PWD/qtractor-failure.png"
    exit 1
}
jack_has() { jack_ports | grep -qx "$1"; }
live_on_key_bus() { "$keybus" 2>/dev/null | awk -v name="$1" '$2 == "taken" && $3 == "yes" && $4 == name { found = 1 } END { exit !found }'; }
main_title() { xwininfo -root -tree | grep -ao '"[^"]*keyed.qtr[^"]*— Qtractor"' | head -n 1; }

# The session as Qtractor writes one: the track takes the master bus's input and gives it back;
# QF.SEND passes the audio on unchanged to QF.8526, whose key switch (port 25) is on.
config() { # URI TAG NAME=VALUE...: a plug-in's saved state as Qtractor keeps it
    local uri=$1
    shift
    echo "<config key=\"$uri#state\" type=\"http://lv2plug.in/ns/ext/atom#Chunk\">$(python3 "$here/../support/state_blob.py" --qtractor "$@")</config>"
}
cat >"$session" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session name="keyed" version="0.9.31">
 <properties><directory>$work/session</directory><sample-rate>48000</sample-rate></properties>
 <tracks>
  <track name="Bass" type="audio">
   <properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>
   <state><mute>false</mute><solo>false</solo><record>false</record><monitor>true</monitor><gain>1</gain><panning>0</panning></state>
   <plugins>
    <plugin type="LV2"><filename>$sender</filename><index>0</index><activated>true</activated>
     <configs>$(config $sender QFSEND name=BASS user=1)</configs><params/></plugin>
    <plugin type="LV2"><filename>$compressor</filename><index>0</index><activated>true</activated>
     <configs>$(config $compressor QF8526 keySource=SEND)</configs><params><param index="25" name="key">1</param></params></plugin>
   </plugins>
  </track>
 </tracks>
</session>
XML

# start_qtractor: Qtractor on the session, its engine running (it runs a monitored track's
# plug-ins with the transport stopped too).
start_qtractor() {
    LD_PRELOAD=$standin qtractor "$session" >>"$work/qtractor.log" 2>&1 &
    qtractor_pid=$!
    pids+=($qtractor_pid)
    within 60 jack_has Qtractor:Master/out_1 || fail "Qtractor's engine never started"
    within 30 eval '[ -n "$(main_title)" ]' || fail "Qtractor's window never showed the session"
    jack_disconnect system:capture_1 Qtractor:Master/in_1 2>/dev/null || true
    jack_disconnect system:capture_2 Qtractor:Master/in_2 2>/dev/null || true
}

# jalv's console reads a pipe this script holds open (no process behind it), so that it waits
# for commands instead of reading the end of its input.
mkfifo "$work/jalv.console"
jalv -n send "$sender" >"$work/jalv.log" 2>&1 <"$work/jalv.console" &
pids+=($!)
exec {console}>"$work/jalv.console"
within 30 jack_has send:in_l || { cat "$work/jalv.log"; fail "jalv did not start QF.SEND"; }
start_tone
start_qtractor
within 30 live_on_key_bus BASS || fail "QF.SEND in Qtractor never published BASS: the plug-ins did not load or run"

quiet=$(record_tone Qtractor:Master/in_1 Qtractor:Master/out_1 "$work/quiet.wav")
jack_disconnect "$tone_port" Qtractor:Master/in_1
jack_connect "$tone_port" send:in_l
loud=$(record_tone Qtractor:Master/in_1 Qtractor:Master/out_1 "$work/loud.wav")
echo "QF.8526 in Qtractor keyed from a silent QF.SEND in jalv: $quiet dB; from it playing the tone: $loud dB"
awk -v q="$quiet" -v l="$loud" 'BEGIN { exit !(q > -1.5 && l < q - 3) }' || fail "QF.SEND in jalv did not key QF.8526 in Qtractor"

# The renaming, in QF.SEND's window (a double-click on its entry in the track's plug-in list).
! main_title | grep -q '\[modified\]' || fail "the session was modified before the rename"
# The entry sits there in Qtractor 0.9.31's main window filling a 1600×900 screen.
xdotool mousemove 180 179 sleep 0.3 click --repeat 2 --delay 80 1
view=$(shown_window "^QF.SEND - Bass") || fail "QF.SEND's window did not open"
xdotool mousemove --window "$view" 220 54 click 1 sleep 0.3 key ctrl+a BackSpace type --delay 30 SNARE
xdotool key Return
within 30 eval 'main_title | grep -q "\[modified\]"' || fail "typing a name did not mark the session modified"
within 30 live_on_key_bus SNARE || fail "the typed name SNARE is not live on the key bus"
echo "renamed: $(main_title)"

# Saved with Ctrl+S in the main window, which the plug-in's window covers until it is unmapped.
xdotool windowunmap "$view"
xdotool mousemove 800 600 click 1 sleep 0.3 key ctrl+s
within 30 eval '! main_title | grep -q "\[modified\]"' || fail "Ctrl+S did not save the session"
saved=$(python3 "$here/../support/state_blob.py" --read-qtractor "$session" "$sender")
echo "QF.SEND's saved state: $saved"
grep -q 'name="SNARE"' <<<"$saved" || fail "the saved session lacks the name SNARE"

# Reopened in a new Qtractor, QF.SEND publishes the saved name.
kill "$qtractor_pid"
wait "$qtractor_pid" 2>/dev/null || true
within 30 eval '! live_on_key_bus SNARE' || fail "SNARE stayed live after Qtractor ended"
start_qtractor
within 30 live_on_key_bus SNARE || fail "the reopened session does not publish SNARE"
echo "Qtractor loads both plug-ins from a session file, QF.8526 is keyed across processes, and a"
echo "name typed into QF.SEND's window marks the session modified and comes back when it reopens"
