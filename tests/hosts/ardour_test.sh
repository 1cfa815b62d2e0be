#!/usr/bin/env bash
# The plug-ins in Ardour, headless: both VST3 plug-ins and QF.8526's LV2 load and compress, a VST3 preset recall
# returns, a saved session opens again with its settings, so does the session release 1.4.1 saved
# (fixtures/), and every factory preset is in Ardour's preset lists of both formats and loads with
# its values.
#   ardour_test.sh QF.8526.vst3-library QF.SEND.vst3-library QF.8526.lv2-library VST3-PRESET-FOLDER
set -euo pipefail
. "$(dirname "$0")/../support/own_namespace.sh"
command -v ardour7-lua >/dev/null || { echo "ardour7-lua missing: install Debian's ardour package (scripts/setup)"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.vst3" "$home/.lv2"
cp -r "$(dirname "$3")" "$home/.lv2/"
# The factory presets where a user install puts them: the LV2 ones came with the bundle.
presets="$home/.vst3/presets/Quarterfold Audio/QF.8526"
mkdir -p "$presets"
cp "$4"/*.vstpreset "$presets/"
for library in "$1" "$2"; do
    cp -r "$(dirname "$(dirname "$(dirname "$library")")")" "$home/.vst3/"
done
# Headless Ardour finds VST3 plug-ins only in its scan cache, which the GUI would fill. A cache
# entry counts only when it is newer than the library, so the copies are dated back a minute.
find "$home/.vst3" -exec touch -d "1 minute ago" {} +
for bundle in "$home"/.vst3/*.vst3; do
    HOME=$home LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -f -q "$bundle"
done

labels=$(sed -n 's/^    rdfs:label "\(.*\)" ;$/\1/p' "$(dirname "$3")/presets.ttl" | paste -sd ';')
run() { # PHASE [SESSION-FOLDER NAME]; a hang (the old preset freeze) ends the test instead of CI
    local out=$home/${3:-$1}.txt
    HOME=$home QF_SESSION_DIR=${2:-$home/session} QF_PHASE=$1 QF_PRESETS=$labels timeout 90 ardour7-lua "$here/ardour_session.lua" >"$out" 2>&1 \
        || { cat "$out"; echo "ardour7-lua failed or hung in phase $1"; exit 1; }
    grep -v "MIDI buffer\|Reasonable Synth\|Butler" "$out"
    grep -q "^done" "$out" || { echo "phase $1 did not finish"; exit 1; }
}
expect() { # file, pattern, what went wrong
    grep -q "$2" "$home/$1.txt" || { echo "$3"; exit 1; }
}
run build
# QF_ARDOUR_SESSION_OUT=FOLDER keeps the session the build phase saved: run with a release's
# bundles, it made fixtures/ardour-1.4.1 (the session file and its plug-in states).
if [ -n "${QF_ARDOUR_SESSION_OUT:-}" ]; then
    mkdir -p "$QF_ARDOUR_SESSION_OUT"
    cp "$home/session/hosts.ardour" "$QF_ARDOUR_SESSION_OUT/"
    [ -d "$home/session/plugins" ] && cp -r "$home/session/plugins" "$QF_ARDOUR_SESSION_OUT/"
fi
expect build "^preset recalled\s*true" "the preset did not load"
expect build "^keyed preset recalled\s*true" "the keyed LV2 factory preset did not load"
# level NAME: the level the build phase printed for that moment.
level() { awk -v name="level $1" 'index($0, name) == 1 { print $NF }' "$home/build.txt"; }
awk -v open="$(level untouched)" -v squeezed="$(level "at -40 dBu")" 'BEGIN { exit !(squeezed < open - 20) }' \
    || { echo "the threshold port did not compress the sine"; exit 1; }
awk -v open="$(level "vst3 at +20 dBu")" -v squeezed="$(level "vst3 at -40 dBu")" \
    'BEGIN { exit !(squeezed < open - 20) }' || { echo "the VST3 threshold did not compress the sine"; exit 1; }
awk -v keyed="$(level keyed)" -v silent="$(level "key silent")" 'BEGIN { exit !(keyed < silent - 8) }' \
    || { echo "QF.SEND on the Kick track did not key QF.8526"; exit 1; }
expect build "^threshold after recall\s*0.25" "the preset did not restore the setting"
# Keyed, the LV2 plug-in is late by one nominal block of the host's, not its longest.
read -r lv2_latency block < <(awk '/^keyed lv2 latency/ { print $4, $6 }' "$home/build.txt")
[ "$lv2_latency" = $((49 + block)) ] || { echo "keyed LV2 latency $lv2_latency with $block-sample blocks"; exit 1; }

run check
expect check "^threshold after reload\s*0.25" "the session did not restore the setting"
expect check "^plug-ins\s*QF.8526\s*QF.SEND" "the session lost a plug-in"
expect check "^vst3 outputs\s*9\s*Gain reduction A;Gain reduction B;Input level A" \
    "Ardour does not list QF.8526's VST3 meters as its output parameters"
expect check "^vst3 keyed preset recalled\s*true" "the keyed VST3 factory preset did not load"
awk -v l="$(awk '/^keyed vst3 latency/ { print $NF }' "$home/check.txt")" 'BEGIN { exit !(l > 49) }' \
    || { echo "choosing a key source from a VST3 preset did not report the key's latency"; exit 1; }
expect check "^lv2 threshold after reload\s*-30" "the session did not restore the LV2 plug-in's setting"
# The same session as release 1.4.1 saved it (fixtures/ardour-1.4.1: its VST3 states in the
# session file, its LV2 state beside it) opens with this build's plug-ins and every setting.
cp -r "$here/fixtures/ardour-1.4.1" "$home/release-session"
run check "$home/release-session" release
expect release "^threshold after reload\s*0.25" "a session saved by release 1.4.1 lost QF.8526's VST3 setting"
expect release "^plug-ins\s*QF.8526\s*QF.SEND" "a session saved by release 1.4.1 lost a plug-in"
expect release "^lv2 threshold after reload\s*-30" "a session saved by release 1.4.1 lost QF.8526's LV2 setting"
# Ardour's mark of a plug-in changed since its last preset, as saved right after a recall: the
# VST3 QF.8526 was not touched after its user preset (the first save) nor after a factory preset
# in the reopened session. (A VST3 plug-in with no preset at all is marked by Ardour itself on
# reopening, as it restores each control: QF.SEND's mark means nothing there and is not checked.)
/usr/bin/python3 - "$home/session/hosts.ardour" "$home/session/recalled.ardour" <<'PY'
import sys
import xml.etree.ElementTree as ET
for path in sys.argv[1:]:
    for p in ET.parse(path).iter("Processor"):
        if p.get("type") == "vst3" and p.get("name") == "QF.8526":
            plugin = p.find("*[@parameter-changed-since-last-preset]")
            preset, mark = plugin.get("last-preset-label"), plugin.get("parameter-changed-since-last-preset")
            print(f"{path.rsplit('/', 1)[1]}: QF.8526 (VST3) after recalling {preset!r}: changed since {mark}")
            if mark != "0":
                sys.exit("a recalled VST3 preset reads as changed in Ardour")
PY

# Every factory preset, in both formats, listed by Ardour and loaded with its values: threshold,
# ratio, link and key as the bundle's preset file gives them (VST3 shows them normalised).
/usr/bin/python3 "$here/ardour_presets_check.py" "$(dirname "$3")/presets.ttl" "$home/check.txt"
