#!/usr/bin/env bash
# The plug-ins' windows in Ardour's own GUI on a virtual display. QF.SEND, both formats: in the
# mixer a double-click on the plug-in opens its window, a name typed into its name field marks
# the session modified, and the window closed and opened again shows that name. QF.8526 as LV2:
# its window made larger by the window manager shows the whole panel fitted to the new size, and
# its mixer strip shows its picture of the gain reduction (the inline display). In
# every run, opening, resizing and closing a window leaves the session unmodified, as does QF.8526's
# VST3 playing the dummy back end's sine, its meters moving: only what the user changes marks it.
#   ardour_window_test.sh QF.SEND.vst3-library QF.SEND.lv2-library QF.8526.lv2-library QF.8526.vst3-library
set -euo pipefail
. "$(dirname "$0")/../support/own_namespace.sh"
command -v ardour >/dev/null || { echo "ardour missing: scripts/setup installs it"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.vst3" "$home/.lv2" "$home/.config/ardour7"
cp -r "$(dirname "$(dirname "$(dirname "$1")")")" "$(dirname "$(dirname "$(dirname "$4")")")" "$home/.vst3/"
cp -r "$(dirname "$2")" "$(dirname "$3")" "$home/.lv2/"
find "$home/.vst3" -exec touch -d "1 minute ago" {} + # see ardour_test.sh
HOME=$home LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -f -q "$home"/.vst3/*.vst3
HOME=$home QF_SESSION_DIR=$home/session timeout 60 ardour7-lua "$here/ardour_window_session.lua" >"$home/lua.txt" 2>&1 \
    || { cat "$home/lua.txt"; exit 1; }

# Ardour as a user has it after its first start: no welcome wizard (.a7), and an engine that
# starts by itself on the dummy back end instead of asking for an audio device.
touch "$home/.config/ardour7/.a7"
cat >"$home/.config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="" device="Sine Wave" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="2" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML

# run TRACK ENTRY-X ENTRY-Y WHAT ARGUMENT: one Ardour run, its output in $home/TRACK.txt. ENTRY
# is where the mixer shows the track's plug-in on a 1600×900 screen. WHAT is "rename" (to
# ARGUMENT), "resize" (to ARGUMENT, WIDTHxHEIGHT) or "open" (and close again).
run() {
    HOME=$home "$here/../support/with_window_manager.sh" -s 1600x900 bash -c '
        set -euo pipefail
        track=$1 x=$2 y=$3 what=$4 argument=$5 out=$6
        ardour -n -a "$out/session/windows.ardour" >"$out/ardour-$track.log" 2>&1 &
        pid=$!
        # A run that fails leaves a picture of the screen as it was.
        trap "status=\$?; [ \$status -eq 0 ] || import -window root \"$out/$track-failure.png\" 2>/dev/null || true
              kill $pid 2>/dev/null || true" EXIT
        title() { xwininfo -root -tree | grep -ao "\"[*]*windows - Ardour\"" | head -n 1; }
        wait_for() {
            for _ in $(seq 100); do eval "$1" && return 0; sleep 0.2; done
            echo "gave up waiting: $2"; xwininfo -root -tree | grep -a "(\"ardour" | head -n 8; exit 1
        }
        wait_for "[ -n \"\$(title)\" ]" "the session window"
        # The window manager gives the session window the whole screen: the Mix button and the
        # mixer strips are then where they are on every run.
        session_width() { xdotool search --onlyvisible --name "windows - Ardour\$" getwindowgeometry 2>/dev/null | awk "/Geometry/ { print \$2 }"; }
        wait_for "session_width | grep -q \"^1600x\"" "the session window to fill the screen"
        sleep 2
        xdotool mousemove 1578 72 click 1 # the Mix button
        sleep 2
        # The strip'"'"'s picture of QF.8526'"'"'s gain reduction (LV2'"'"'s inline display), under its
        # entry: the pixels of its bars'"'"' empty tracks (#26282c; the transport stands, no reduction).
        echo "strip picture $(import -window root png:- | convert - -crop 110x30+$((x - 58))+$((y + 13)) +repage \
            -format %c histogram:info:- | awk "/#26282C/ { n += \$1 } END { print n + 0 }")"
        plugin_window() { xdotool search --onlyvisible --name "^$track: " 2>/dev/null | head -n 1; }
        open_window() {
            # A double-click can come too early for the mixer or be taken as two clicks: try again.
            for try in 1 2 3 4 5; do
                xdotool mousemove 800 600 sleep 0.3 mousemove $x $y sleep 0.3 click --repeat 2 --delay 80 1
                for _ in $(seq 20); do [ -n "$(plugin_window)" ] && break 2; sleep 0.2; done
                echo "double-click $try on the $track entry opened no window: clicking again"
            done
            wait_for "[ -n \"\$(plugin_window)\" ]" "the $track window"
            # Shown again, matchbox may leave it under the mixer: a double-click on a shown plug-in
            # window brings it to the front.
            sleep 0.5
            xdotool mousemove $x $y click --repeat 2 --delay 80 1
            sleep 1.5
            # The plug-in'"'"'s own view: the innermost window, at the top left of the area under
            # Ardour'"'"'s toolbar.
            view=$(xwininfo -tree -id "$(plugin_window)" | awk "/x[0-9]+\\+0\\+0 / { id = \$1 } END { print id }")
            [ -n "$view" ] || { echo "no plug-in view in the $track window"; xwininfo -tree -id "$(plugin_window)"; exit 1; }
        }
        # The inside of QF.SEND'"'"'s name field (at 150,40 in its view), without its outline, and
        # without the text caret (#42A2C8), which a window may show anywhere in the text or not at all.
        grab() {
            import -window "$view" png:- | convert - -crop 134x22+153+43 +repage \
                -fuzz 10% -fill "#0D0E0F" -opaque "#42A2C8" "$out/$track-$1.png"
        }
        differing() { compare -metric AE -fuzz 15% "$out/$track-$1.png" "$out/$track-$2.png" null: 2>&1 || true; }
        # The field once it has stopped changing: on a busy machine the last typed letters may
        # still be on their way when the session is already marked modified by the first.
        field() {
            grab "$1"
            for _ in $(seq 20); do
                sleep 0.3
                grab "$1-again"
                [ "$(differing "$1" "$1-again")" = 0 ] && return 0
                mv "$out/$track-$1-again.png" "$out/$track-$1.png"
            done
        }
        # mean COLUMN ROW WIDTH HEIGHT: the mean colour of an area of the view, 0..255
        mean() {
            import -window "$view" png:- | convert - -crop "$3x$4+$1+$2" +repage -resize 1x1\! \
                -format "%[fx:round(255*r)] %[fx:round(255*g)] %[fx:round(255*b)]" info:
        }
        close_window() { # by the window manager'"'"'s close button, above the window'"'"'s top right corner
            read -r left top width < <(xwininfo -id "$(plugin_window)" \
                | awk "/Absolute upper-left X/ { x = \$NF } /Absolute upper-left Y/ { y = \$NF } /Width/ { w = \$NF } END { print x, y, w }")
            xdotool mousemove $((left + width - 9)) $((top - 11)) click 1
            wait_for "[ -z \"\$(plugin_window)\" ]" "the $track window to close"
        }
        open_window
        # What the host did so far (its window built, the view shown at its size) is no edit.
        sleep 1
        echo "title opened $(title)"
        if [ "$what" = open ]; then
            sleep 2 # the track plays on, the meters move
            echo "title playing $(title)"
            close_window
            sleep 1
            echo "title closed $(title)"
        elif [ "$what" = rename ]; then
            echo "title before $(title)"
            field before
            xdotool mousemove --window "$view" 220 54 click 1 sleep 0.3 key ctrl+a BackSpace type --delay 30 "$argument"
            xdotool key Return
            wait_for "title | grep -q \"^.[*]\"" "the session marked modified by the rename"
            field named
            echo "title after $(title)"
            close_window
            open_window
            field reopened
            echo "pixels changed by the name $(differing before named), on reopening $(differing named reopened)"
        else
            xdotool windowsize "$(plugin_window)" "${argument%x*}" "${argument#*x}"
            view_height() { xwininfo -id "$view" | awk "/Height/ { print \$NF }"; }
            wait_for "[ \$(view_height) -gt 400 ]" "the view to follow the window"
            read -r w h < <(xwininfo -id "$view" | awk "/Width/ { w = \$NF } /Height/ { h = \$NF } END { print w, h }")
            # The view paints its new size soon after: the band above the panel then shows the
            # background (#131416) where the smaller view had the panel'"'"'s top.
            background_on_top() { mean $((w / 2 - 100)) 4 200 12 | awk "{ exit !((\$1 - 19) ^ 2 + (\$2 - 20) ^ 2 + (\$3 - 22) ^ 2 < 9) }"; }
            wait_for background_on_top "the view painted at its new size"
            echo "view $w $h"
            echo "top band $(mean $((w / 2 - 100)) 4 200 12)"
            echo "middle $(mean $((w / 2 - 100)) $((h / 2 - 5)) 200 10)"
            sleep 1
            echo "title resized $(title)"
            close_window
            sleep 1
            echo "title closed $(title)"
        fi
    ' _ "$@" "$home" >"$home/$1.txt" 2>&1 || failed_run "$1"
    cat "$home/$1.txt"
}
# failed_run TRACK: what the run printed, the end of Ardour's log and where the picture of the
# screen was kept, then the test fails.
failed_run() {
    cat "$home/$1.txt"
    echo "--- the end of Ardour's log:"
    tail -n 40 "$home/ardour-$1.log" 2>/dev/null || true
    if [ -f "$home/$1-failure.png" ]; then
        cp "$home/$1-failure.png" "$PWD/ardour-window-$1-failure.png" && echo "the screen then: $PWD/ardour-window-$1-failure.png"
    fi
    echo "Ardour run for $1 failed"
    exit 1
}

unmodified() { # TRACK WHEN…: the session's title said unmodified at each of those moments of the run
    local track=$1
    shift
    for when in "$@"; do
        grep -q "^title $when \"windows - Ardour\"" "$home/$track.txt" \
            || { echo "$track: the session was marked modified once the window was $when (no edit of the user's)"; exit 1; }
    done
}
check_rename() { # TRACK ENTRY-X ENTRY-Y NAME
    run "$1" "$2" "$3" rename "$4"
    unmodified "$1" opened
    grep -q '^title before "windows - Ardour"' "$home/$1.txt" || { echo "$1: the session was modified before the rename"; exit 1; }
    grep -q '^title after "\*windows - Ardour"' "$home/$1.txt" || { echo "$1: typing a name did not mark the session modified"; exit 1; }
    # The caret is left out of the pictures; what remains of a letter it crossed differs, not more.
    awk '/^pixels changed/ { exit !($6 + 0 > 150 && $9 + 0 < 60) }' "$home/$1.txt" || {
        for when in before named reopened; do cp "$home/$1-$when.png" "$PWD/ardour-window-$1-$when.png"; done
        echo "$1: the name field did not show the typed name again after reopening (fields: $PWD/ardour-window-$1-*.png)"
        exit 1
    }
}
check_rename Vst3Send 374 207 SNARE
check_rename Lv2Send 491 207 CLAP

# QF.8526's window made taller (the window manager keeps the width Ardour asks for): the view
# takes the area under Ardour's toolbar, the panel sits in its middle, background above it.
run Lv2Comp 608 207 resize 1000x500
unmodified Lv2Comp opened resized closed
awk '/^strip picture/ { exit !($3 > 500) }' "$home/Lv2Comp.txt" \
    || { echo "Lv2Comp: no picture of the gain reduction in the mixer strip"; exit 1; }
awk '/^view/ { exit !($3 > 400) }' "$home/Lv2Comp.txt" || { echo "Lv2Comp: the view did not follow the window"; exit 1; }
background() { # LINE: how far that line's colour is from the window's background (#131416)
    awk -v line="$1" 'index($0, line) == 1 { n = split($0, f, " "); r = f[n - 2] - 19; g = f[n - 1] - 20; b = f[n] - 22
        print sqrt(r * r + g * g + b * b) }' "$home/Lv2Comp.txt"
}
awk -v d="$(background "top band")" 'BEGIN { exit !(d < 3) }' || { echo "Lv2Comp: no background above the panel"; exit 1; }
awk -v d="$(background middle)" 'BEGIN { exit !(d > 6) }' || { echo "Lv2Comp: the panel is not in the middle"; exit 1; }
# QF.8526's VST3 window opened and closed while its track plays, its meters moving.
run Vst3Comp 725 207 open -
unmodified Vst3Comp opened playing closed
echo "QF.SEND's window in Ardour opens, takes a typed name (the session is marked modified) and reopens with it;"
echo "QF.8526's LV2 window made larger shows its panel in the middle, its strip its gain reduction; its VST3 window opens and closes;"
echo "opening, resizing and closing a window left the session unmodified"
