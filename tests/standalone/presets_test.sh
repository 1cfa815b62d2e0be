#!/usr/bin/env bash
# The installed program finds the factory presets: its first "Load a saved state..." opens in the
# installed presets folder, and the preset chosen there is what the program saves on closing (in
# ~/.config/QF.settings: the framework makes the settings file's name from "QF.8526" + ".settings").
#   presets_test.sh BUILD-DIR
set -euo pipefail
. "$(dirname "$0")/../support/own_namespace.sh"
build=$1
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/usr" >/dev/null
mkdir -p "$work/home"

HOME=$work/home "$here/../support/on_virtual_display.sh" 1600x900 bash -c '
    set -euo pipefail
    source "$1/program_window.sh"
    "$2/usr/bin/qf8526" >/dev/null 2>&1 &
    pid=$!
    id=$(program_window $pid)
    eval "$(xdotool getwindowgeometry --shell "$id")"
    # The dialog opens in the presets folder: a bare name from there.
    load_state_named $X $Y "Room Mic Crush.qf8526" || { kill $pid; exit 1; }
    # The close button at the window'"'"'s top right: the program saves its state as it closes.
    xdotool mousemove $((X + WIDTH - 21)) $((Y + 16)) click 1
    for _ in $(seq 150); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
    kill $pid 2>/dev/null && { echo "the program did not close"; exit 1; }
    true
' _ "$here" "$work"
/usr/bin/python3 "$here/saved_program_state.py" "$work/home/.config/QF.settings" >"$work/state.xml"
grep -q 'id="thrA" value="-16' "$work/state.xml" && grep -q 'id="ratioA" value="0.875"' "$work/state.xml" \
    || { cat "$work/state.xml"; echo "the program did not load the preset"; exit 1; }
echo "the load dialog opened in the installed presets; Room Mic Crush loaded and saved"
