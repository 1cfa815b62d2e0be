#!/usr/bin/env bash
# The program and the files it reads from outside. A settings file whose saved state has a length
# that cannot be (negative, beyond any state, beyond memory) no longer ends the program at every
# start: the state is set aside with a notice, the other settings stay. A state file larger than
# any state (a preset followed by 4 GiB, sparse) is refused with a message, not read.
#   hostile_files_test.sh PROGRAM PRESET-FILE
set -euo pipefail
. "$(dirname "$0")/../support/own_namespace.sh"
program=$1 preset=$2
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Starts the program with HOME at $1 on a virtual display, then runs the commands in $2 there
# while it runs (its pid in $pid, its window's geometry in X Y WIDTH HEIGHT); the program's output
# goes to $1/out.
with_program() {
    HOME=$1 "$here/../support/on_virtual_display.sh" 1600x900 bash -c '
        set -euo pipefail
        source "$1/program_window.sh"
        "$2" >"$3/out" 2>&1 &
        pid=$!
        id=$(program_window $pid) || { cat "$3/out"; exit 1; }
        eval "$(xdotool getwindowgeometry --shell "$id")"
        eval "$4"
        kill -0 $pid 2>/dev/null || { echo "the program died"; cat "$3/out"; exit 1; }
        kill $pid
        wait $pid 2>/dev/null || true
    ' _ "$here" "$program" "$1" "$2"
}

for length in -1 99999999999999999999 4294967296 300000; do
    home=$work/settings$length
    mkdir -p "$home/.config"
    cat >"$home/.config/QF.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="lastStateFile" val="/somewhere/mine.qf8526"/>
  <VALUE name="filterState" val="$length.AAAA"/>
</PROPERTIES>
XML
    with_program "$home" 'true'
    grep -q "could not be read" "$home/out" || { cat "$home/out"; echo "no notice for a state of length $length"; exit 1; }
    grep -q 'name="lastStateFile" val="/somewhere/mine.qf8526"' "$home/.config/QF.settings" \
        || { cat "$home/.config/QF.settings"; echo "the other settings were lost"; exit 1; }
    grep -q "val=\"$length.AAAA\"" "$home/.config/QF.settings" \
        && { echo "the unreadable state is still in the settings"; exit 1; }
    echo "a saved state of length $length: set aside with a notice, the program started, the rest kept"
done

home=$work/load
mkdir -p "$home/.config"
big=$work/big.qf8526
# The load dialog opens where the last state file was: the big file's folder.
cat >"$home/.config/QF.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="1"/>
  <VALUE name="lastStateFile" val="$big"/>
</PROPERTIES>
XML
truncate -s $((4 * 1024 * 1024 * 1024 + $(stat -c %s "$preset"))) "$big"
dd if="$preset" of="$big" conv=notrunc status=none
with_program "$home" '
    load_state_named $X $Y big.qf8526
    shown_window "Error whilst loading" >/dev/null || { echo "no message refusing the oversized file"; exit 1; }
    rss=$(awk "/VmRSS/ {print \$2}" /proc/$pid/status)
    [ "$rss" -lt 1000000 ] || { echo "the program holds $rss kB: it read the file"; exit 1; }
'
echo "a 4 GiB state file: refused with a message, not read"
