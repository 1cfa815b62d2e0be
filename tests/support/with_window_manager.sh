#!/usr/bin/env bash
# Runs a command on a fresh virtual display with a minimal window manager, which is what gives
# a window keyboard focus, in namespaces of its own (see own_namespace.sh).
set -u
. "$(dirname "$0")/own_namespace.sh"
. "$(dirname "$0")/window_waits.sh"
if [ -z "${QF_IN_XVFB:-}" ]; then
    QF_IN_XVFB=1 exec xvfb-run -a "$0" "$@"
fi
matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
wm=$!
# The command starts once the window manager has said on the root window that it runs (within
# 30 s): a window mapped before that would get no focus.
wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
within 30 wm_runs || { echo "the window manager never started"; kill "$wm" 2>/dev/null; exit 1; }
"$@"
rc=$?
kill "$wm" 2>/dev/null
exit $rc
