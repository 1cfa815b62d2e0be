#!/usr/bin/env bash
# PipeWire's filter-chain as the README sets it up: its configuration file, taken from the README
# as it stands, on a private PipeWire daemon and WirePlumber (own runtime folder, own session bus),
# with a stand-in for the speakers (a null sink) and one for a microphone (a loopback fed by a
# player). Music played to QF.8526 (no side-chain) comes out of the speakers unchanged while the
# microphone is silent and ducked while it carries a tone, keyed by QF.SEND on the microphone
# across the key bus; both run without port lists. The program through pw-jack registers the
# ports the README names, and the session manager connects them.
#   pipewire_test.sh README.md QF.8526-plain.lv2-library QF.SEND.lv2-library PROGRAM
set -euo pipefail
. "$(dirname "$0")/../support/own_namespace.sh"
for tool in pipewire wireplumber pw-cli pw-link pw-play pw-record pw-jack jack_lsp dbus-run-session; do
    command -v $tool >/dev/null || { echo "missing $tool: scripts/setup installs it"; exit 1; }
done
readme=$(realpath "$1") program=$(realpath "$4") support=$(realpath "$(dirname "$0")/../support")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LV2_PATH=$(realpath "$(dirname "$2")/.."):$(realpath "$(dirname "$3")/..")
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The README's configuration: the fenced block after the line that names the file.
awk '/pipewire.conf.d\/qf8526.conf/ { named = 1 } named && /^```/ { if (inside) exit; inside = 1; next } inside' \
    "$readme" >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/qf8526.conf"
grep -q qf8526-plain "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/qf8526.conf" \
    || { echo "the README holds no filter-chain configuration"; exit 1; }
# The machine's devices: speakers that drive the graph, and a microphone a player speaks into.
cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/10-test-devices.conf" <<'CONF'
context.objects = [
    { factory = adapter
      args = { factory.name = support.null-audio-sink node.name = "test-speakers" media.class = "Audio/Sink"
               audio.position = [ FL FR ] priority.session = 3000 priority.driver = 3000 object.linger = true } }
]
context.modules = [
    { name = libpipewire-module-loopback
      args = { capture.props = { node.name = "test-mic-feed" media.class = "Audio/Sink" audio.position = [ FL FR ] }
               playback.props = { node.name = "test-mic" media.class = "Audio/Source" audio.position = [ FL FR ]
                                  priority.session = 3000 } } }
]
CONF

# Music (1 kHz at -24 dBFS, 14 s) and a microphone's tone (200 Hz at -20 dBFS, 4 s).
/usr/bin/python3 - "$work" <<'PY'
import sys, wave, numpy as np
def write(path, level_db, hz, seconds, rate=48000):
    t = np.arange(int(rate * seconds)) / rate
    x = 10 ** (level_db / 20) * np.sin(2 * np.pi * hz * t)
    with wave.open(path, 'wb') as w:
        w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate)
        w.writeframes((np.repeat(x[:, None], 2, axis=1) * 32767).astype('<i2').tobytes())
write(sys.argv[1] + '/music.wav', -24, 1000, 14)
write(sys.argv[1] + '/voice.wav', -20, 200, 4)
PY

cat >"$work/graph.sh" <<'GRAPH'
set -euo pipefail
pids=()
stop() { for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; wait "${pids[$i]}" 2>/dev/null || true; done; }
trap stop EXIT
. "$support/window_waits.sh" # within SECONDS COMMAND…
linked() { # FROM TO: a port of node FROM feeds a port of node TO
    pw-link -l 2>/dev/null | awk -v from="$1:" -v to="$2:" '
        /^[^ ]/ { port = $0 }
        /\|->/ && index(port, from) == 1 && index($2, to) == 1 { found = 1 }
        END { exit !found }'
}
pipewire >"$work/pipewire.log" 2>&1 &
pids+=($!)
within 10 pw-cli info 0 >/dev/null || { cat "$work/pipewire.log"; echo "PipeWire did not start"; exit 1; }
wireplumber >"$work/wireplumber.log" 2>&1 &
pids+=($!)
# The session manager links both filters: the compressor to the speakers, the microphone to QF.SEND.
within 20 linked qf8526.output test-speakers && within 20 linked test-mic qfsend.input \
    || { pw-link -l; cat "$work/pipewire.log" "$work/wireplumber.log"; echo "the filters were not linked"; exit 1; }
pw-record --target test-speakers -P '{ stream.capture.sink = true }' "$work/speakers.wav" &
pids+=($!)
within 10 linked test-speakers pw-record || { pw-link -l; echo "nothing records the speakers"; exit 1; }
pw-play --target qf8526.input "$work/music.wav" &
music=$!
pids+=($music)
sleep 5 # the music alone, with the microphone silent
pw-play --target test-mic-feed "$work/voice.wav"
wait "$music"

# The program on PipeWire's JACK, set to its JACK device as a user leaves it, on a display of its
# own (in a session of its own, so that both end together).
. "$support/program_settings.sh"
write_jack_settings
setsid "$support/on_virtual_display.sh" 1280x1024 pw-jack "$program" >"$work/program.log" 2>&1 &
pids+=($!)
program_group=$!
trap 'kill -TERM -- "-$program_group" 2>/dev/null || true; stop' EXIT
ports() { timeout 5 pw-jack jack_lsp 2>/dev/null | grep '^QF.8526:' | sort | paste -sd ' '; } # see private_jack.sh
within 30 linked QF.8526 test-speakers && within 10 linked test-mic QF.8526 \
    || { cat "$work/program.log"; pw-link -l; echo "the program was not connected to the default devices"; exit 1; }
echo "the program's JACK ports: $(ports)"
# An input for each capture port: the microphone's two and the speakers' monitor's two.
[ "$(ports)" = "QF.8526:in_1 QF.8526:in_2 QF.8526:in_3 QF.8526:in_4 QF.8526:out_1 QF.8526:out_2" ] \
    || { echo "not the ports the README names"; exit 1; }
GRAPH
dbus-run-session -- env work="$work" program="$program" support="$support" bash "$work/graph.sh" || exit 1

# Levels over quarter seconds: the music's own where it plays alone (its first seconds, before
# the voice starts 5 s in) and at its end (the 4 s voice long over), ducked under the tone (the
# quietest 2 s, wherever a busy machine started the voice). An unprivileged graph on a busy
# machine may drop a period, so each stretch is judged by its median.
/usr/bin/python3 - "$work/speakers.wav" <<'PY'
import sys, wave, numpy as np
with wave.open(sys.argv[1]) as w:
    rate, channels = w.getframerate(), w.getnchannels()
    x = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels)[:, 0] / 32768
win = rate // 4
db = np.array([20 * np.log10(np.sqrt(np.mean(x[i:i + win] ** 2)) + 1e-9) for i in range(0, len(x) - win, win)])
sounding = np.flatnonzero(db > -60)
if len(sounding) < 40:
    sys.exit(f"the speakers heard {len(sounding) / 4} s of music, not 14")
start, end = sounding[0], sounding[-1]
alone, after = np.median(db[start + 4:start + 18]), np.median(db[end - 10:end - 2])
ducked = min(np.median(db[i:i + 8]) for i in range(start, end - 8))
music = -24 - 3.01  # a sine's RMS is 3 dB under its peak
print(f"music alone {alone:.1f} dB, under the voice {ducked:.1f} dB, after it {after:.1f} dB (in: {music:.1f} dB)")
if abs(alone - music) > 0.5 or abs(after - music) > 0.5:
    sys.exit("the music did not come through unchanged while the microphone was silent")
if not ducked < music - 6:
    sys.exit("the music did not duck under the microphone")
PY
