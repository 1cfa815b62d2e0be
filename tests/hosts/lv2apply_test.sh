#!/usr/bin/env bash
# QF.8526 in lv2apply, a host that offers the plug-in no feature at all and runs it one sample at a
# time: it loads, and its threshold port limits a loud tone.   lv2apply_test.sh QF.8526.so
set -euo pipefail
command -v lv2apply >/dev/null || { echo "missing lv2apply: scripts/setup installs lilv-utils"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LV2_PATH=$(realpath "$(dirname "$1")/..")
readonly uri=https://quarterfold.example/plugins/qf8526
# Half a second of a 1 kHz tone at -1 dBFS on the main inputs, silence on the side-chain.
/usr/bin/python3 - "$work/tone.wav" <<'PY'
import sys, wave
import numpy as np
t = np.arange(24000) / 48000.0
tone = (0.9 * np.sin(2 * np.pi * 1000.0 * t) * 32767).astype(np.int16)
frames = np.stack([tone, tone, 0 * tone, 0 * tone], axis=1)
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(4); w.setsampwidth(2); w.setframerate(48000); w.writeframes(frames.tobytes())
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
lv2apply -i "$work/tone.wav" -o "$work/open.wav" -c thrA 20 "$uri"
lv2apply -i "$work/tone.wav" -o "$work/limited.wav" -c thrA -40 -c ratioA 1 "$uri"
open=$(level "$work/open.wav") limited=$(level "$work/limited.wav")
echo "threshold +20 dBu: $open dBFS; -40 dBu at ∞:1: $limited dBFS"
awk -v o="$open" -v l="$limited" 'BEGIN { exit !(o > -6 && l < o - 20) }' || { echo "not limited as expected"; exit 1; }
