#!/usr/bin/env bash
# The picture tool renders each of the README's engine pictures as a PNG of its size; the static
# curves pass through points worked out by hand (below the 0 dBu threshold the output is the
# input; above it, hard knee, and soft knee beyond its 6 dB half-width, the overshoot divided by
# the ratio) and nowhere else checked; and the README's pictures in docs/ are what the tool draws
# now (scripts/pictures renews them).
#   pictures_test.sh qf8526-pictures OUTPUT-FOLDER DOCS-FOLDER
set -euo pipefail
"$1" "$2"
for expected in "qf8526-static-curves.png PNG 1200 560" "qf8526-attack-release.png PNG 1000 520" \
                "qf8526-gate.png PNG 1000 520"; do
    read -r name format width height <<<"$expected"
    read -r f w h < <(identify -format "%m %w %h\n" "$2/$name")
    [ "$f $w $h" = "$format $width $height" ] || { echo "$name: $f $w×$h, not $format $width×$height"; exit 1; }
    differing=$(compare -metric AE "$2/$name" "$3/$name" null: 2>&1 || true)
    [ "$differing" = 0 ] || { echo "$name: $differing pixels differ from docs/$name: run scripts/pictures"; exit 1; }
    echo "$name: $f $w×$h, as in docs/"
done
/usr/bin/python3 - "$2/qf8526-static-curves.png" <<'PY'
import subprocess, sys
import numpy as np
path = sys.argv[1]
width, height = map(int, subprocess.check_output(["identify", "-format", "%w %h", path]).split())
image = np.frombuffer(subprocess.check_output(["convert", path, "-depth", "8", "rgb:-"]), np.uint8).reshape(height, width, 3)
# Each chart: half the picture less 12 px all round, less 34 px for the title, 64 left, 52 below and
# 16 right; both axes -40..20 dBu.
def pixel(chart, db_in, db_out):
    left, top, w, h = 12 + 600 * chart + 64, 12 + 34, 600 - 24 - 64 - 16, 560 - 24 - 34 - 52
    return round(left + (db_in + 40) / 60 * w), round(top + h - (db_out + 40) / 60 * h)
def coloured(chart, db_in, db_out):  # a curve's colour within 2 px; the grid and chart are grey
    x, y = pixel(chart, db_in, db_out)
    patch = image[y - 2:y + 3, x - 2:x + 3].astype(int)
    return (patch.max(axis=2) - patch.min(axis=2)).max() > 60
failures = []
for chart, name in ((0, "hard knee"), (1, "soft knee")):
    on = [(-20, -20), (-30, -30)] + [(x, x / r) for x in (10, 15) for r in (1, 1.5, 2, 4, 20)] + [(15, 0)]
    off = [(10, -15), (-20, -5), (15, -25), (-30, 10)]
    failures += [f"{name}: no curve at {p}" for p in on if not coloured(chart, *p)]
    failures += [f"{name}: a curve at {p}" for p in off if coloured(chart, *p)]
print("\n".join(failures) or "static curves through every point worked out by hand")
sys.exit(1 if failures else 0)
PY
