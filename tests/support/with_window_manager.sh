#!/usr/bin/env bash
# Runs a command on a fresh virtual display with a minimal window manager, which is what gives
# a window keyboard focus and keeps a main window at the size of the screen, in namespaces of its
# own (see own_namespace.sh). The screen is 1280×1024 unless said.
#   with_window_manager.sh [-s WIDTHxHEIGHT] COMMAND…
set -u
. "$(dirname "$0")/own_namespace.sh"
. "$(dirname "$0")/window_waits.sh"
screen=1280x1024
if [ "${1:-}" = -s ]; then
    screen=$2
    shift 2
fi
if [ -z "${QF_IN_XVFB:-}" ]; then
    QF_IN_XVFB=1 exec "$(dirname "$0")/on_virtual_display.sh" "$screen" "$0" "$@"
fi
log=$(mktemp)
matchbox-window-manager -use_titlebar no >"$log" 2>&1 &
wm=$!
# The command starts once the window manager has said on the root window that it runs (within
# 30 s): a window mapped before that gets no focus and keeps the size it asked for.
wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
if ! within 30 wm_runs; then
    if kill -0 "$wm" 2>/dev/null; then
        echo "the window manager runs but never said so on the root window"
    else
        wait "$wm"
        echo "the window manager ended (status $?) before it said it runs"
    fi
    echo "--- what it printed:"
    cat "$log"
    kill "$wm" 2>/dev/null
    exit 1
fi
"$@"
rc=$?
kill "$wm" 2>/dev/null
rm -f "$log"
exit $rc
