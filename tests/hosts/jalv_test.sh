#!/usr/bin/env bash
# The LV2 plug-ins in jalv on a private JACK server: parameters set by symbol from the command
# line and the console reach QF.8526 (a loud tone comes back limited), a factory preset loaded
# from the console sets its ports and its sound, QF.SEND passes audio, and a QF.8526 in another
# jalv, its key source restored from a saved state, is keyed by that QF.SEND.
#   jalv_test.sh QF.8526.so QF.SEND.so (the bundles' libraries)
set -euo pipefail
. "$(dirname "$0")/../support/own_namespace.sh"
command -v jalv >/dev/null || { echo "missing jalv: scripts/setup installs it"; exit 1; }
. "$(dirname "$0")/../support/private_jack.sh"
export LV2_PATH=$(realpath "$(dirname "$1")/.."):$(realpath "$(dirname "$2")/..")
readonly compressor=https://quarterfold.example/plugins/qf8526 sender=https://quarterfold.example/plugins/qfsend

# run_jalv NAME URI [jalv options]: a console jalv fed from a pipe, its output in $work/NAME.log.
run_jalv() {
    local name=$1 uri=$2
    shift 2
    mkfifo "$work/$name.in"
    stdbuf -oL jalv -n "$name" "$@" "$uri" <"$work/$name.in" >"$work/$name.log" 2>&1 &
    pids+=($!)
    exec {fd}>"$work/$name.in"
    eval "${name}_console=$fd"
    for _ in $(seq 100); do jack_ports | grep -q "^$name:out_l" && return; sleep 0.1; done
    cat "$work/$name.log"; echo "jalv did not start $uri"; exit 1
}

# console FD LINE…: types the lines into a jalv's console and lets it act on them.
console() {
    local fd=$1
    shift
    for line in "$@"; do echo "$line" >&"$fd"; done
    sleep 0.5
}
# logged PATTERN WHAT: the compressor's jalv printed PATTERN, or WHAT went wrong.
logged() { grep -q "$1" "$work/comp.log" || { cat "$work/comp.log"; echo "$2"; exit 1; }; }

start_tone
run_jalv comp "$compressor" -c thrA=20 -c thrB=20
open=$(record_tone comp:in_l comp:out_l "$work/open.wav")
console "$comp_console" "set thrA -40" "set ratioA 1" controls
limited=$(record_tone comp:in_l comp:out_l "$work/limited.wav")
echo "threshold +20 dBu: $open dB; threshold -40 dBu at ∞:1: $limited dB"
logged "thrA = -40" "the console did not set thrA"
awk -v o="$open" -v l="$limited" 'BEGIN { exit !(o > -1.5 && l < o - 10) }' \
    || { echo "the parameters did not reach the compressor"; exit 1; }

# The bundle's factory presets, listed and loaded from jalv's console: "Room Mic Crush" takes the
# tone (+17 dBu) 33 dB over its threshold at 20:1 and gives 10 dB back, about 21 dB down in all.
console "$comp_console" presets "preset $compressor#preset-room-mic-crush" controls
crushed=$(record_tone comp:in_l comp:out_l "$work/crushed.wav")
echo "through the factory preset Room Mic Crush: $crushed dB"
logged "#preset-room-mic-crush (Room Mic Crush)" "jalv does not list the presets"
logged "thrA = -16" "the preset did not set thrA"
awk -v c="$crushed" 'BEGIN { exit !(c < -15 && c > -27) }' || { echo "the preset did not reach the compressor"; exit 1; }

run_jalv send "$sender"
passed=$(record_tone send:in_l send:out_l "$work/send.wav")
echo "through QF.SEND: $passed dB"
awk -v p="$passed" 'BEGIN { exit !(p > -0.5 && p < 0.5) }' || { echo "QF.SEND changed the audio"; exit 1; }
jack_disconnect "$tone_port" send:in_l # the key starts silent below

# A saved state naming the sender ("SEND" is QF.SEND's name where the host gives no track name).
blob=$(/usr/bin/python3 "$(dirname "$0")/../support/state_blob.py" QF8526 keySource=SEND)
cat >"$work/keyed.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
<> a pset:Preset ;
    lv2:appliesTo <$compressor> ;
    state:state [ <$compressor#state> "$blob"^^xsd:base64Binary ] .
TTL
run_jalv keyed "$compressor" -l "$work/keyed.ttl" -c key=1
quiet_key=$(record_tone keyed:in_l keyed:out_l "$work/quiet-key.wav")
jack_connect "$tone_port" send:in_l
loud_key=$(record_tone keyed:in_l keyed:out_l "$work/loud-key.wav")
echo "keyed from a silent QF.SEND: $quiet_key dB; from QF.SEND playing the tone: $loud_key dB"
awk -v q="$quiet_key" -v l="$loud_key" 'BEGIN { exit !(q > -1.5 && l < q - 3) }' \
    || { echo "QF.SEND in the other jalv did not key QF.8526"; exit 1; }
