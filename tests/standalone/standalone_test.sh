#!/usr/bin/env bash
# Starts the real QF.8526 program on a virtual display, checks that it stays up and shows its
# window, and keeps a screenshot next to the build.
#   standalone_test.sh PROGRAM SCREENSHOT
set -euo pipefail
. "$(dirname "$0")/../support/own_namespace.sh"
program=$1 screenshot=$2
here=$(dirname "$(realpath "$0")")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME=$home "$here/../support/on_virtual_display.sh" 1600x900 bash -c '
    source "$2/program_window.sh"
    "$0" >/dev/null 2>&1 &
    pid=$!
    program_window $pid >/dev/null || { kill $pid 2>/dev/null; exit 1; }
    kill -0 $pid 2>/dev/null || { echo "the program died after opening its window"; exit 1; }
    import -window root "$1"
    kill $pid
    wait $pid 2>/dev/null || true
' "$program" "$screenshot" "$here"
echo "window shown; screenshot at $screenshot"
