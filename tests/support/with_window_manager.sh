#!/usr/bin/env bash
# Runs a command on a fresh virtual display with a minimal window manager, which is what gives
# a window keyboard focus.
set -u
if [ -z "${QF_IN_XVFB:-}" ]; then
    QF_IN_XVFB=1 exec xvfb-run -a "$0" "$@"
fi
matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
wm=$!
sleep 0.3
"$@"
rc=$?
kill "$wm" 2>/dev/null
exit $rc
