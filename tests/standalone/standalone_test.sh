#!/usr/bin/env bash
# Starts the real QF.8526 program on a virtual display, checks that it stays up and shows its
# window, and keeps a screenshot next to the build.
#   standalone_test.sh PROGRAM SCREENSHOT
set -euo pipefail
program=$1 screenshot=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME=$home xvfb-run -a -s "-screen 0 1600x900x24" bash -c '
    "$0" >/dev/null 2>&1 &
    pid=$!
    found=""
    for _ in $(seq 60); do
        sleep 0.1
        kill -0 $pid 2>/dev/null || { echo "the program exited early"; exit 1; }
        if xwininfo -root -tree | grep -q "\"QF.8526\""; then found=yes; break; fi
    done
    [ -n "$found" ] || { echo "no QF.8526 window appeared"; kill $pid; exit 1; }
    sleep 2
    kill -0 $pid 2>/dev/null || { echo "the program died after opening its window"; exit 1; }
    import -window root "$1"
    kill $pid
    wait $pid 2>/dev/null || true
' "$program" "$screenshot"
echo "window shown; screenshot at $screenshot"
