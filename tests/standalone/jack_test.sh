#!/usr/bin/env bash
# The real program on a private JACK server (dummy back end, started and stopped here): its ports
# appear under the client name "QF.8526", and a loud tone fed in comes back compressed.
#   jack_test.sh PROGRAM
set -euo pipefail
program=$1
for tool in jackd jack_wait jack_lsp jack_connect jack_metro jack_rec xvfb-run; do
    command -v $tool >/dev/null || { echo "missing $tool: scripts/setup installs jackd2 and xvfb"; exit 1; }
done

work=$(mktemp -d)
export HOME=$work/home JACK_DEFAULT_SERVER=qf8526-test-$$ JACK_NO_AUDIO_RESERVATION=1
pids=()
program_group=""
cleanup() {
    # The program and the clients first, the server last, each waited for.
    if [ -n "$program_group" ]; then
        kill -TERM -- "-$program_group" 2>/dev/null || true
        wait "$program_group" 2>/dev/null || true
    fi
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[$i]}" 2>/dev/null || true
        wait "${pids[$i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A JACK server killed without cleaning up leaves its entry in JACK's registry, and after a few of
# those no server starts ("Too many servers already active"). With no server running at all,
# whatever the registry holds is stale.
if ! pgrep -x jackd >/dev/null && ! pgrep -x jackdbus >/dev/null; then
    rm -rf /dev/shm/jack-shm-registry /dev/shm/jack_db-* /dev/shm/jack-[0-9]* /dev/shm/jack_sem.*
fi
jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait --wait --timeout 10 >/dev/null || { cat "$work/jackd.log"; exit 1; }

# The program's settings as a user would leave them: the JACK device, input not muted. (The
# framework names the file after the program, its ".8526" taken for an extension.)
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

# In a session of its own, so that the program and its virtual display end together.
setsid xvfb-run -a "$program" >"$work/program.log" 2>&1 &
program_group=$!
for _ in $(seq 100); do
    jack_lsp 2>/dev/null | grep -q '^QF.8526:' && break
    sleep 0.1
done
ports=$(jack_lsp | grep '^QF.8526:' || true)
echo "program ports:"; echo "$ports"
echo "$ports" | grep -q '^QF.8526:in_1$' && echo "$ports" | grep -q '^QF.8526:out_1$' \
    || { echo "the program did not register its JACK ports"; cat "$work/program.log"; exit 1; }

# A 1 kHz tone at -1 dBFS (+17 dBu, 17 dB over the default threshold), long beeps.
jack_metro -n tone -f 1000 -A 0.9 -D 400 -b 120 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp | grep -q '^tone:' && break; sleep 0.1; done
metro=$(jack_lsp | grep '^tone:' | head -n 1)
jack_connect "$metro" QF.8526:in_1
jack_rec -f "$work/take.wav" -d 3 "$metro" QF.8526:out_1 >/dev/null 2>&1

/usr/bin/python3 - "$work/take.wav" <<'PY'
import sys, wave
import numpy as np
with wave.open(sys.argv[1]) as w:
    frames = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).reshape(-1, w.getnchannels())
fed, back = (np.sqrt(np.mean((frames[:, c] / 32768.0) ** 2)) for c in (0, 1))
ratio = back / fed if fed > 0 else 0.0
print(f"tone fed at rms {fed:.3f}, came back at rms {back:.3f} ({20 * np.log10(max(ratio, 1e-9)):.1f} dB)")
sys.exit(0 if fed > 0.1 and 0.05 < ratio < 0.7 else 1)
PY
