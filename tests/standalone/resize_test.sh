#!/usr/bin/env bash
# Sizes the real program's window from outside, as a tiling window manager or xdotool does, and
# checks that it keeps its lower size limit and shows the whole panel, fitted and centred, at any
# size it is given.
#   resize_test.sh PROGRAM SCREENSHOT-DIR
set -euo pipefail
. "$(dirname "$0")/../support/own_namespace.sh"
program=$1 shots=$2
for tool in xvfb-run xdotool xwininfo import convert; do
    command -v $tool >/dev/null || { echo "missing $tool: scripts/setup installs xvfb, xdotool, x11-utils, imagemagick"; exit 1; }
done
here=$(dirname "$(realpath "$0")")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$shots"

HOME=$home "$here/../support/on_virtual_display.sh" 3200x1200 bash -c '
    set -euo pipefail
    source "$2/program_window.sh"
    "$0" >/dev/null 2>&1 &
    pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    id=$(program_window $pid)
    size() { xwininfo -id "$id" | awk "/Width:/ {w=\$2} /Height:/ {h=\$2} END {print w, h}"; }
    read -r w0 h0 < <(size)
    # The panel opens at the default zoom, 1301 x 194; the rest is the frame (a border on each side
    # and below) and, above, the title bar and notice of the window.
    side=$(( w0 - 1301 )) extra=$(( h0 - 194 ))
    echo "opened at ${w0}x${h0}"
    for wanted in "600 300" "1900 252" "1303 600" "3150 900"; do
        xdotool windowmove "$id" 0 0 windowsize "$id" $wanted
        # The program answers the new size with its own (within its rules) and paints the panel
        # for it: the panel fits once it has (within 30 s).
        shot="$1/resized-${wanted/ /x}.png"
        for _ in $(seq 150); do
            read -r w h < <(size)
            import -window "$id" "$shot"
            panel_fits "$shot" $(( side / 2 )) $(( extra - side / 2 )) $(( w - side )) $(( h - extra )) >/dev/null && break
            sleep 0.2
        done
        echo "asked for ${wanted/ /x}: window ${w}x${h}"
        [ $(( w - side )) -ge 1148 ] || { echo "the window went below the smallest panel"; exit 1; }
        panel_fits "$shot" $(( side / 2 )) $(( extra - side / 2 )) $(( w - side )) $(( h - extra )) \
            || { echo "the panel does not fill the window as it should"; exit 1; }
    done
' "$program" "$shots" "$here"
echo "outside resizing keeps the size rules; screenshots in $shots"
