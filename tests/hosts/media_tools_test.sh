#!/usr/bin/env bash
# The LV2 plug-ins in the media tools users script with: GStreamer registers QF.SEND and QF.8526
# without side-chain inputs as elements (it makes one element per input and output port group, so
# QF.8526 with its side-chain group is beyond it), passes audio through QF.SEND unchanged and
# compresses a loud tone through QF.8526; ffmpeg's lv2 filter passes stereo through QF.SEND
# unchanged and through QF.8526 as finite, audible sound, compresses stereo through QF.8526
# without side-chain inputs, and takes mono through QF.8526 once it is spread to both channels
# first (ffmpeg fills every audio input, the side-chain's too, in order).
#   media_tools_test.sh QF.8526.so QF.SEND.so QF.8526-plain.so (the bundles' libraries)
set -euo pipefail
. "$(dirname "$0")/../support/own_namespace.sh"
for tool in gst-launch-1.0 gst-inspect-1.0 ffmpeg; do
    command -v $tool >/dev/null || { echo "missing $tool: scripts/setup installs it"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work GST_REGISTRY=$work/registry.bin
export LV2_PATH=$(realpath "$(dirname "$1")/.."):$(realpath "$(dirname "$2")/.."):$(realpath "$(dirname "$3")/..")
readonly compressor='https\\://quarterfold.example/plugins/qf8526' sender='https\\://quarterfold.example/plugins/qfsend' # escaped for the filter graph and the option
readonly plain='https\\://quarterfold.example/plugins/qf8526-plain'
readonly element=quarterfold-example-plugins-qfsend plain_element=quarterfold-example-plugins-qf8526-plain
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# samples FILE: the float samples of a WAV file, one per line, with the checks below in Python.
check() { /usr/bin/python3 - "$@" <<'PY'
import sys, numpy as np
def samples(path):
    data = open(path, 'rb').read()
    at = 12  # the RIFF chunks after the WAVE header: the samples are the data chunk's
    while data[at:at + 4] != b'data':
        at += 8 + int.from_bytes(data[at + 4:at + 8], 'little') + (int.from_bytes(data[at + 4:at + 8], 'little') & 1)
    size = int.from_bytes(data[at + 4:at + 8], 'little')
    return np.frombuffer(data[at + 8:at + 8 + size], dtype='<f4')
what, path, reference = sys.argv[1], sys.argv[2], sys.argv[3]
out, ref = samples(path), samples(reference)
if len(out) != len(ref):
    sys.exit(f"{len(out)} samples against {len(ref)}")
if not np.isfinite(out).all():
    sys.exit("samples that are no number")
if what == 'same' and not np.array_equal(out.view('<u4'), ref.view('<u4')):
    sys.exit(f"changed: largest difference {np.abs(out - ref).max()}")
if what == 'audible' and np.abs(out).max() < 0.25 * np.abs(ref).max():
    sys.exit(f"peak {np.abs(out).max():.4f} against {np.abs(ref).max():.4f} in")
# Compressed: over the second half, once the attack is over, at least 3 dB below what went in.
half_out, half_ref = np.abs(out[len(out) // 2:]).max(), np.abs(ref[len(ref) // 2:]).max()
if what == 'compressed' and not 0.05 * half_ref < half_out < 0.7 * half_ref:
    sys.exit(f"peak {half_out:.4f} against {half_ref:.4f} in: not compressed")
PY
}

gst-inspect-1.0 "$element" >"$work/inspect.txt" 2>&1 || { cat "$work/inspect.txt"; fail "GStreamer has no QF.SEND element"; }
tone='audiotestsrc num-buffers=100 wave=sine freq=440 ! audio/x-raw,format=F32LE,rate=48000,channels=2'
for via in "" "$element !"; do
    name=gst${via:+-send}
    gst-launch-1.0 -q $tone ! $via audioconvert ! audio/x-raw,format=F32LE ! wavenc ! filesink location="$work/$name.wav" \
        >"$work/$name.log" 2>&1 || { cat "$work/$name.log"; fail "gst-launch-1.0 ${via:-without the element}"; }
done
[ -s "$work/gst-send.wav" ] && { check same "$work/gst-send.wav" "$work/gst.wav" || fail "GStreamer: QF.SEND changed the audio"; }
gst-inspect-1.0 "$plain_element" >"$work/inspect-plain.txt" 2>&1 || { cat "$work/inspect-plain.txt"; fail "GStreamer has no QF.8526 element"; }
loud='audiotestsrc num-buffers=100 wave=sine freq=440 volume=0.9 ! audio/x-raw,format=F32LE,rate=48000,channels=2'
for via in "" "audioconvert ! $plain_element !"; do
    name=gst-loud${via:+-comp}
    gst-launch-1.0 -q $loud ! $via audioconvert ! audio/x-raw,format=F32LE ! wavenc ! filesink location="$work/$name.wav" \
        >"$work/$name.log" 2>&1 || { cat "$work/$name.log"; fail "gst-launch-1.0 ${via:-without the element}"; }
done
[ -s "$work/gst-loud-comp.wav" ] && { check compressed "$work/gst-loud-comp.wav" "$work/gst-loud.wav" || fail "GStreamer: QF.8526 did not compress"; }

sine='sine=frequency=440:sample_rate=48000:duration=1'
ffmpeg_run() { # NAME FILTERS
    ffmpeg -hide_banner -loglevel error -f lavfi -i "$sine" -af "$2" -c:a pcm_f32le -y "$work/$1.wav" >"$work/$1.log" 2>&1 \
        || { cat "$work/$1.log"; fail "ffmpeg -af '$2'"; }
}
ffmpeg_run stereo 'pan=stereo|c0=c0|c1=c0'
ffmpeg_run ff-send "pan=stereo|c0=c0|c1=c0,lv2=p=$sender"
ffmpeg_run ff-comp "pan=stereo|c0=c0|c1=c0,lv2=p=$compressor"
ffmpeg_run loud 'volume=7,pan=stereo|c0=c0|c1=c0' # -1 dBFS, 17 dB over the default threshold
ffmpeg_run ff-plain "volume=7,pan=stereo|c0=c0|c1=c0,lv2=p=$plain"
ffmpeg_run mono 'anull'
ffmpeg_run ff-mono "pan=stereo|c0=c0|c1=c0,lv2=p=$compressor,pan=mono|c0=c0"
check same "$work/ff-send.wav" "$work/stereo.wav" || fail "ffmpeg: QF.SEND changed the audio"
check audible "$work/ff-comp.wav" "$work/stereo.wav" || fail "ffmpeg: QF.8526 on stereo"
check compressed "$work/ff-plain.wav" "$work/loud.wav" || fail "ffmpeg: QF.8526 without side-chain inputs on stereo"
check audible "$work/ff-mono.wav" "$work/mono.wav" || fail "ffmpeg: QF.8526 on mono spread to both channels"
[ $failed -eq 0 ] && echo "GStreamer and ffmpeg ran both plug-ins and the variant without side-chain inputs"
exit $failed
