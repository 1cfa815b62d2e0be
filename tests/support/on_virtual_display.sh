#!/usr/bin/env bash
# Runs a command on a fresh virtual display of the given size. The display never starts over: an
# X server resets whenever its last client leaves, and a client connecting in that moment (a
# window manager or a program starting just as a test's probe disconnects) is turned away with
# "can't open display".
#   on_virtual_display.sh WIDTHxHEIGHT COMMAND…
screen=$1
shift
exec xvfb-run -a -s "-screen 0 ${screen}x24 -noreset" "$@"
