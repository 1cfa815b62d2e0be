# Sourced by tests that drive windows on a virtual display: waiting for what a step shows, with a
# deadline, instead of pausing for a while.

# Runs the command every 0.2 s until it succeeds; fails once SECONDS have passed without.
#   within SECONDS COMMAND…
within() {
    local tries=$(($1 * 5))
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

# Whether the window with this id shows something drawn: more colours than a blank area has
# (64 unless said).
#   painted ID [COLOURS]
painted() {
    local colours
    colours=$(import -window "$1" png:- 2>/dev/null | convert - -format %k info: 2>/dev/null) || return 1
    [ "${colours:-0}" -gt "${2:-64}" ]
}

# Prints the id of a shown window whose name matches the pattern once it is drawn (more than
# COLOURS colours, 4 unless said), or nothing.
#   drawn_window PATTERN [COLOURS]
drawn_window() {
    local id
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && painted "$id" "${2:-4}" && echo "$id"
}

# Prints the id of a shown, drawn window whose name matches the pattern (within 30 s); fails,
# saying so, if none comes.
#   shown_window PATTERN [COLOURS]
shown_window() {
    within 30 drawn_window "$@" || { echo "no window named $1 showed" >&2; return 1; }
}

# Waits (30 s) until no shown window's name matches the pattern; fails, saying so, otherwise.
#   window_gone PATTERN
window_gone() {
    local pattern=$1
    within 30 eval '! xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1' \
        || { echo "the window named $pattern stayed" >&2; return 1; }
}

# Runs the command, then waits (30 s) for that area of the screen to show something else; fails,
# saying so, if it never does.
#   screen_changes X Y WIDTH HEIGHT COMMAND…
screen_changes() {
    local area="$3x$4+$1+$2" before
    shift 4
    before=$(import -window root -crop "$area" rgb:- | md5sum)
    "$@"
    within 30 eval '[ "$(import -window root -crop "$area" rgb:- | md5sum)" != "$before" ]' \
        || { echo "the screen at $area never changed after: $*" >&2; return 1; }
}
