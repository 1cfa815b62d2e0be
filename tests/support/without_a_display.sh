#!/usr/bin/env bash
# Runs a command where no X server can be reached, as on a machine without a display: DISPLAY
# unset (the framework then tries :0) in namespaces of our own (see own_namespace.sh), where
# neither a display's socket file in /tmp nor its abstract socket is there, even on a desktop
# with an X server at :0. Where no namespace can be made and :0 answers, the test is skipped
# (exit 77), since it would only show that desktop's display.
#   without_a_display.sh COMMAND…
set -u
. "$(dirname "$0")/own_namespace.sh"
unset DISPLAY XAUTHORITY WAYLAND_DISPLAY
if command -v xdpyinfo >/dev/null && xdpyinfo -display :0 >/dev/null 2>&1; then
    echo "an X server answers at :0 and this run has no namespace of its own to hide it: skipped"
    exit 77
fi
exec "$@"
