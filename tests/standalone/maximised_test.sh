#!/usr/bin/env bash
# The real program under a window manager that maximises its windows, as most desktops do on a
# double-click of the title bar and every tiling one always does, on a full-HD and on a 720p
# screen: the whole panel shows, as large as fits, centred; nothing is cut at the screen's edges.
#   maximised_test.sh PROGRAM SCREENSHOT-DIR
set -euo pipefail
. "$(dirname "$0")/../support/own_namespace.sh"
program=$1 shots=$2
here=$(dirname "$(realpath "$0")")
for tool in xvfb-run xwininfo import convert matchbox-window-manager; do
    command -v $tool >/dev/null || { echo "missing $tool: scripts/setup --test installs it"; exit 1; }
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$shots"

for screen in 1920x1080 1280x720; do
    HOME=$home "$here/../support/with_window_manager.sh" -s "$screen" bash -c '
        set -euo pipefail
        source "$2/program_window.sh"
        "$0" >/dev/null 2>&1 &
        pid=$!
        trap "kill $pid 2>/dev/null || true" EXIT
        id=$(program_window $pid)
        shot="$1/maximised-$3.png"
        # The window frame the program draws: 4 px at the sides and below; above, the title bar and
        # the notice, 60 px. The window manager maximises the window soon after it shows: the
        # panel fits once it has (within 30 s).
        for _ in $(seq 150); do
            read -r x y w h < <(xwininfo -id "$id" | awk "/Absolute upper-left X/ {x=\$4} /Absolute upper-left Y/ {y=\$4} /Width:/ {w=\$2} /Height:/ {h=\$2} END {print x, y, w, h}")
            import -window root "$shot"
            fits=$(panel_fits "$shot" $(( x + 4 )) $(( y + 60 )) $(( w - 8 )) $(( h - 64 ))) && break
            sleep 0.2
        done
        echo "screen $3: window ${w}x${h} at $x,$y"
        echo "$fits"
        panel_fits "$shot" $(( x + 4 )) $(( y + 60 )) $(( w - 8 )) $(( h - 64 )) >/dev/null \
            || { echo "the panel does not fit the maximised window"; exit 1; }
    ' "$program" "$shots" "$here" "$screen"
done
echo "maximised on both screens, the whole panel shows; screenshots in $shots"
