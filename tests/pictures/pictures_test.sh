#!/usr/bin/env bash
# The picture tool renders each of the README's engine pictures as a PNG of its size, with curves
# drawn in it: the charts alone, text and grid, come to under 800 colours; with the curves, over
# 2000.
#   pictures_test.sh qf8526-pictures OUTPUT-FOLDER
set -euo pipefail
"$1" "$2"
for expected in "qf8526-static-curves.png PNG 1200 560" "qf8526-attack-release.png PNG 1000 520" \
                "qf8526-gate.png PNG 1000 520"; do
    read -r name format width height <<<"$expected"
    read -r f w h colours < <(identify -format "%m %w %h %k\n" "$2/$name")
    [ "$f $w $h" = "$format $width $height" ] || { echo "$name: $f $w×$h, not $format $width×$height"; exit 1; }
    [ "$colours" -gt 1500 ] || { echo "$name: only $colours colours, no curves drawn"; exit 1; }
    echo "$name: $f $w×$h, $colours colours"
done
