#!/usr/bin/env bash
# QF.8526 in two small file-processing LV2 hosts: lv2apply, which offers the plug-in no feature at
# all and runs it one sample at a time, and lv2file, which connects only the ports it is told to
# (here the main inputs: the side-chain stays unconnected). In both, the threshold port limits a
# loud tone.   file_hosts_test.sh QF.8526.so
set -euo pipefail
. "$(dirname "$0")/../support/own_namespace.sh"
command -v lv2apply >/dev/null || { echo "missing lv2apply: scripts/setup installs lilv-utils"; exit 1; }
command -v lv2file >/dev/null || { echo "missing lv2file: scripts/setup installs it"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LV2_PATH=$(realpath "$(dirname "$1")/..")
readonly uri=https://quarterfold.example/plugins/qf8526
# Half a second of a 1 kHz tone at -1 dBFS: in stereo, and with a silent side-chain for lv2apply,
# which wants a file channel for every audio input.
/usr/bin/python3 - "$work" <<'PY'
import sys, wave
import numpy as np
t = np.arange(24000) / 48000.0
tone = (0.9 * np.sin(2 * np.pi * 1000.0 * t) * 32767).astype(np.int16)
for name, channels in (("tone2.wav", [tone, tone]), ("tone4.wav", [tone, tone, 0 * tone, 0 * tone])):
    with wave.open(f"{sys.argv[1]}/{name}", "wb") as w:
        w.setnchannels(len(channels)); w.setsampwidth(2); w.setframerate(48000)
        w.writeframes(np.stack(channels, axis=1).tobytes())
PY
level() { # the output's level over its last 0.1 s, dBFS
    /usr/bin/python3 - "$1" <<'PY'
import sys, wave
import numpy as np
with wave.open(sys.argv[1]) as w:
    raw = w.readframes(w.getnframes())
    data = np.frombuffer(raw, dtype=np.int16 if w.getsampwidth() == 2 else np.int32)
scale = 32768.0 if data.dtype == np.int16 else 2147483648.0
tail = data[-9600:] / scale
print(f"{20 * np.log10(max(np.sqrt(np.mean(tail ** 2)), 1e-9)):.1f}")
PY
}
# expect_limited HOST OPEN.wav LIMITED.wav
expect_limited() {
    local open limited
    open=$(level "$2") limited=$(level "$3")
    echo "$1: threshold +20 dBu: $open dBFS; -40 dBu at ∞:1: $limited dBFS"
    awk -v o="$open" -v l="$limited" 'BEGIN { exit !(o > -8 && l < o - 20) }' || { echo "$1: not limited as expected"; exit 1; }
}
lv2apply -i "$work/tone4.wav" -o "$work/apply-open.wav" -c thrA 20 "$uri"
lv2apply -i "$work/tone4.wav" -o "$work/apply-limited.wav" -c thrA -40 -c ratioA 1 "$uri"
expect_limited lv2apply "$work/apply-open.wav" "$work/apply-limited.wav"
for threshold in 20 -40; do
    lv2file -i "$work/tone2.wav" -o "$work/file$threshold.wav" -c 1:in_l -c 2:in_r -p thrA:$threshold -p ratioA:1 "$uri" \
        >/dev/null 2>&1 || { echo "lv2file failed"; exit 1; }
done
expect_limited lv2file "$work/file20.wav" "$work/file-40.wav"
