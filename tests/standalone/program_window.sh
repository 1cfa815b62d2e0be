# Sourced by the program's window tests: finding the program's window, and checking in a
# screenshot that the whole panel shows in it.

source "$(dirname "${BASH_SOURCE[0]}")/../support/window_waits.sh"

# Prints the id of the program's window once it shows, mapped and painted (within 60 s), while
# the program with this process id runs; fails, saying why, otherwise. (A window of that name may
# come and go before the one the program keeps.)
#   program_window PID
program_window() {
    local id
    for _ in $(seq 300); do
        kill -0 "$1" 2>/dev/null || { echo "the program exited early" >&2; return 1; }
        id=$(drawn_window '^QF\.8526$' 64) && { echo "$id"; return 0; }
        sleep 0.2
    done
    echo "no QF.8526 window appeared" >&2
    return 1
}

# Checks that the whole panel shows at its aspect, as large as the area allows within the zoom
# limits, centred, the rest background.
#   panel_fits SHOT X Y W H   (the editor's area in the screenshot)
panel_fits() {
    local shot=$1 x=$2 y=$3 w=$4 h=$5 found
    # Trimming what has the window's background colour around the area leaves the panel.
    found=$(convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -bordercolor '#131416' -border 1 \
        -fuzz 1% -trim -format "%w %h %X %Y" info:)
    read -r pw ph px py <<<"$found"
    px=$(( ${px#+} - 1 )) py=$(( ${py#+} - 1 ))
    awk -v w="$w" -v h="$h" -v pw="$pw" -v ph="$ph" -v px="$px" -v py="$py" 'BEGIN {
        s = w / 1530; if (h / 228 < s) s = h / 228; if (s < 0.75) s = 0.75; if (s > 2) s = 2
        ew = 1530 * s; eh = 228 * s; ex = (w - ew) / 2; ey = (h - eh) / 2; if (ex < 0) ex = 0; if (ey < 0) ey = 0
        printf "area %dx%d: panel %dx%d at %d,%d (expected %.0fx%.0f at %.0f,%.0f)\n", w, h, pw, ph, px, py, ew, eh, ex, ey
        d = 3
        exit !(pw - ew <= d && ew - pw <= d && ph - eh <= d && eh - ph <= d && px - ex <= d && ex - px <= d && py - ey <= d && ey - py <= d)
    }'
}

# Opens Options → "Load a saved state..." in the program's window at X Y (places in the window
# the framework draws), waits for the dialog (within 30 s) and types NAME into its file name box,
# then Return, and waits for the dialog to close: a name in the folder the dialog opened in. Fails,
# saying why, when a menu or dialog never shows.
#   load_state_named X Y NAME
load_state_named() {
    local dialog
    xdotool mousemove $(($1 + 38)) $(($2 + 14)) click 1
    shown_window '^menu$' >/dev/null || return 1
    # The framework's menu takes an item only from a mouse that has moved over it.
    xdotool mousemove $(($1 + 129)) $(($2 + 70)) sleep 0.1 mousemove $(($1 + 129)) $(($2 + 77)) sleep 0.1 click 1
    dialog=$(shown_window "Load a saved state") || return 1
    eval "$(xdotool getwindowgeometry --shell "$dialog" | sed "s/^/D/")"
    xdotool mousemove $((DX + 310)) $((DY + 436)) click 1
    xdotool type --delay 20 "$3"
    xdotool key Return
    # The dialog closes once it has handed the file to the program.
    window_gone "Load a saved state"
}
