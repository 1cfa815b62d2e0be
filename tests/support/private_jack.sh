# Sourced by the tests that need JACK: starts a private server (dummy back end) in a fresh
# temporary folder and stops it, with everything started after it, when the test ends.
# Sets: work (the folder), pids (processes to end, newest first); HOME points into work.
for tool in jackd jack_wait jack_lsp jack_connect jack_metro jack_rec; do
    command -v $tool >/dev/null || { echo "missing $tool: scripts/setup installs jackd2"; exit 1; }
done
work=$(mktemp -d)
mkdir -p "$work/home"
export HOME=$work/home JACK_DEFAULT_SERVER=qf-test-$$ JACK_NO_AUDIO_RESERVATION=1
pids=()
before_jack_stops() { :; } # a test may end its own process groups first
stop_private_jack() {
    before_jack_stops
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[$i]}" 2>/dev/null || true
        wait "${pids[$i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop_private_jack EXIT

# A JACK server killed without cleaning up leaves its entry in JACK's registry, and after a few of
# those no server starts ("Too many servers already active"). With no server running at all,
# whatever the registry holds is stale.
if ! pgrep -x jackd >/dev/null && ! pgrep -x jackdbus >/dev/null; then
    rm -rf /dev/shm/jack-shm-registry /dev/shm/jack_db-* /dev/shm/jack-[0-9]* /dev/shm/jack_sem.*
fi
jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait --wait --timeout 10 >/dev/null || { cat "$work/jackd.log"; exit 1; }

# The server's ports, one a line. jack_lsp can deadlock in its own jack_client_close on a busy
# machine (its two threads wait for each other, seen once in a suite run): each listing gets 5 s,
# and a listing cut short lists nothing, for the caller's next try.
jack_ports() { timeout 5 jack_lsp 2>/dev/null || true; }

# A 1 kHz tone at -1 dBFS (+17 dBu, 17 dB over the compressor's default threshold), long beeps,
# and the measure of what comes back: record_tone CLIENT:IN CLIENT:OUT FILE prints the level
# ratio of the output to the tone in dB.
start_tone() {
    jack_metro -n tone -f 1000 -A 0.9 -D 400 -b 120 >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do jack_ports | grep -q '^tone:' && break; sleep 0.1; done
    tone_port=$(jack_ports | grep '^tone:' | head -n 1)
}
record_tone() {
    jack_connect "$tone_port" "$1"
    jack_rec -f "$3" -d 3 "$tone_port" "$2" >/dev/null 2>&1
    /usr/bin/python3 - "$3" <<'PY'
import sys, wave
import numpy as np
with wave.open(sys.argv[1]) as w:
    frames = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).reshape(-1, w.getnchannels())
fed, back = (np.sqrt(np.mean((frames[:, c] / 32768.0) ** 2)) for c in (0, 1))
print(f"{20 * np.log10(max(back, 1e-9) / max(fed, 1e-9)):.1f}")
PY
}
