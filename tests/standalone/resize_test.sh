#!/usr/bin/env bash
# Sizes the real program's window from outside, as a tiling window manager or xdotool does, and
# checks that it keeps its size rules (limits, fixed aspect) and draws the whole panel.
#   resize_test.sh PROGRAM SCREENSHOT-DIR
set -euo pipefail
program=$1 shots=$2
for tool in xvfb-run xdotool xwininfo import convert; do
    command -v $tool >/dev/null || { echo "missing $tool: scripts/setup installs xvfb, xdotool, x11-utils, imagemagick"; exit 1; }
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$shots"

HOME=$home xvfb-run -a -s "-screen 0 3200x1200x24" bash -c '
    set -euo pipefail
    "$0" >/dev/null 2>&1 &
    pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    id=""
    for _ in $(seq 100); do
        sleep 0.1
        id=$(xwininfo -root -tree | awk "/\"QF.8526\"/ {print \$1; exit}")
        [ -n "$id" ] && break
    done
    [ -n "$id" ] || { echo "no QF.8526 window appeared"; exit 1; }
    sleep 1
    size() { xwininfo -id "$id" | awk "/Width:/ {w=\$2} /Height:/ {h=\$2} END {print w, h}"; }
    read -r w0 h0 < <(size)
    # The panel opens at the default zoom, 1301 x 194; the rest is the frame and notice of the window.
    side=$(( w0 - 1301 )) extra=$(( h0 - 194 ))
    echo "opened at ${w0}x${h0}"
    for wanted in "600 300" "1900 252" "1303 600" "4000 900"; do
        xdotool windowsize "$id" $wanted
        sleep 1.5
        read -r w h < <(size)
        pw=$(( w - side )) panel=$(( h - extra ))
        expected=$(( (pw * 228 + 765) / 1530 ))
        echo "asked for ${wanted/ /x}: window ${w}x${h}, panel ${pw}x${panel} (fixed aspect: $expected)"
        [ "$pw" -ge 1148 ] && [ "$pw" -le 3060 ] || { echo "panel width outside 1148..3060"; exit 1; }
        [ $(( panel - expected )) -le 2 ] && [ $(( expected - panel )) -le 2 ] || { echo "aspect not kept"; exit 1; }
        shot="$1/resized-${wanted/ /x}.png"
        import -window "$id" "$shot"
        # The panel reaches the right and bottom edges: its right ear is drawn there, not emptiness.
        edge=$(convert "$shot" -gravity SouthEast -crop 12x12+2+2 +repage -colorspace Gray -format "%[fx:mean]" info:)
        awk -v e="$edge" "BEGIN { exit !(e > 0.03) }" || { echo "the panel does not reach the corner (mean $edge)"; exit 1; }
    done
' "$program" "$shots"
echo "outside resizing keeps the size rules; screenshots in $shots"
