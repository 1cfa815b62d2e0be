#!/usr/bin/env bash
# Debian's Audacity 3.2, headless on a virtual display, driven through its scripting pipe (and,
# where the pipe has no command, through its window) with a home of its own and only our bundles
# added to its LV2 path:
# - QF.8526 applied to a loud tone compresses it; QF.SEND leaves the tone bit-identical;
# - a project with QF.8526 as a realtime effect at a -30 dBu threshold, saved, reopened in a new
#   Audacity and exported, is compressed as before the save.
#   audacity_test.sh QF.8526.so QF.SEND.so
set -euo pipefail
# Its own /tmp (the scripting pipe's name is per user), display and key bus, and only our bundles
# to be found: another Audacity or another maker's plug-ins on the machine change nothing here.
. "$(dirname "$0")/../support/own_namespace.sh"
here=$(dirname "$(realpath "$0")")
source "$here/../support/window_waits.sh"
for tool in audacity xvfb-run xdotool; do
    command -v $tool >/dev/null || { echo "missing $tool: scripts/setup --test installs it"; exit 1; }
done
readonly module=/usr/lib/audacity/modules/mod-script-pipe.so
[ -f $module ] || { echo "Audacity lacks mod-script-pipe"; exit 1; }
if [ -z "${QF_IN_XVFB:-}" ]; then
    QF_IN_XVFB=1 exec "$(dirname "$0")/../support/on_virtual_display.sh" 1600x1000 "$0" "$@"
fi

work=$(mktemp -d)
audacity=""
trap '[ -z "$audacity" ] || kill $audacity 2>/dev/null || true; wait 2>/dev/null; rm -rf "$work"' EXIT
# Audacity 3.2 adds a relative "lv2" to its plug-in path and crashes when its working directory
# holds one, so the bundles live under another name and it runs in its home.
mkdir -p "$work/bundles" "$work/home/.audacity-data" "$work/temp"
cp -r "$(dirname "$1")" "$(dirname "$2")" "$work/bundles/"
cat > "$work/home/.audacity-data/audacity.cfg" <<CFG
PrefsVersion=1.1.1r1
[Version]
Major=3
Minor=2
Micro=4
[GUI]
ShowSplashScreen=0
[Update]
DefaultUpdatesChecking=0
UpdateNoticeShown=1
[Directories]
TempDir=$work/temp
[Quality]
DitherAlgorithmChoice=None
HQDitherAlgorithmChoice=None
[ModuleSettings]
mod-script-pipe=1
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -r "$module" +%Y-%m-%dT%H:%M:%S)
CFG

window=""
start_audacity() {
    rm -f /tmp/audacity_script_pipe.*.$(id -u)
    (cd "$work/home" && HOME="$work/home" LV2_PATH="$work/bundles" exec audacity >>"$work/audacity.log" 2>&1) &
    audacity=$!
    # Commands sent before the main window is up are never answered.
    window=$(timeout 90 xdotool search --sync --onlyvisible --name '^Audacity$' | head -1) \
        || { echo "Audacity never opened"; cat "$work/audacity.log"; exit 1; }
    sleep 3
}
# Waits up to 30 s for Audacity to end, then ends it.
stop_audacity() {
    for _ in $(seq 60); do kill -0 $audacity 2>/dev/null || break; sleep 0.5; done
    kill $audacity 2>/dev/null || true
    wait $audacity 2>/dev/null || true
    audacity=""
}
pipe() { timeout 60 /usr/bin/python3 "$here/audacity_pipe.py" "$@" >>"$work/pipe.log" || { cat "$work/pipe.log"; exit 1; }; }
# A point of Audacity's main window, in its own coordinates.
click() { xdotool mousemove --sync --window "$window" "$1" "$2" click 1; }
# failed STEP: what the screen and Audacity's log showed when a step never showed, then the test fails.
failed() {
    import -window root "$PWD/audacity-failure.png" || true
    echo "$1 failed; the screen then: $PWD/audacity-failure.png"
    cat "$work/audacity.log"
    exit 1
}
# changes X Y WIDTH HEIGHT COMMAND…: screen_changes in Audacity's main window's coordinates.
changes() {
    local x y
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y)=')"
    x=$(($1 + X)) y=$(($2 + Y))
    shift 2
    screen_changes $x $y "$@" || failed "$*"
}

# Audacity's first start in a new home registers the plug-ins it finds and leaves the scripting
# pipe unanswered; the second start is the one a user works in.
start_audacity
kill $audacity
stop_audacity
rm -rf "$work/temp"/* # the empty project it leaves would be offered for recovery
start_audacity

# Two seconds of a 1 kHz tone at -2 dBFS on a track of its own, the same every time.
tone=("NewMonoTrack:" "SelectTime: Start=0 End=2" "Tone: Frequency=1000 Amplitude=0.8 Waveform=Sine" "SelectAll:")
renew=("SelectAll:" "RemoveTracks:" "${tone[@]}")
pipe "${tone[@]}" "Export2: Filename=$work/tone.wav NumChannels=1"
pipe "Qf.send:" "SelectAll:" "Export2: Filename=$work/sent.wav NumChannels=1"
# Audacity 3.2 takes an LV2 effect's settings from a command only when every port is named by its
# port name, which has spaces the command syntax cannot carry: the defaults it is (0 dBu).
pipe "${renew[@]}" "Qf.8526:" "SelectAll:" "Export2: Filename=$work/applied.wav NumChannels=1"
pipe "${renew[@]}"

# The scripting pipe cannot add a realtime effect: the track's realtime panel does, as a user
# would. Threshold A is the first field of the settings dialog and has the focus; at -40 dBu the
# tone is pressed well below the default's level, which no realtime effect at all would not be.
changes 96 137 60 16 click 51 166              # the track's Effects button shows the panel's Add effect
changes 110 150 120 60 click 126 145           # Add effect opens its menu below
changes 100 148 120 16 xdotool key Up Up Right Return # Quarterfold Audio › QF.8526 takes the panel's first row
click 132 156                                  # the effect's settings
shown_window '^QF.8526 - ' >/dev/null || failed "opening the settings"
# With no window manager, the settings window gets the keyboard only when given it.
xdotool search --onlyvisible --name '^QF.8526 - ' windowfocus --sync
xdotool type -- "-40"; xdotool key Tab Escape
window_gone '^QF.8526 - ' || failed "closing the settings"
pipe "SelectAll:" "Export2: Filename=$work/realtime.wav NumChannels=1" "SaveProject2: Filename=$work/project.aup3" "Exit:"
stop_audacity
start_audacity
pipe "OpenProject2: Filename=$work/project.aup3" "SelectAll:" "Export2: Filename=$work/reopened.wav NumChannels=1" "Exit:"
stop_audacity

/usr/bin/python3 - "$work" <<'PY'
import sys, wave
import numpy as np
def load(name):
    with wave.open(f"{sys.argv[1]}/{name}") as w:
        raw = w.readframes(w.getnframes())
        kind = {2: np.int16, 4: np.int32}[w.getsampwidth()]
    return np.frombuffer(raw, dtype=kind).astype(float) / (2.0 ** (8 * np.dtype(kind).itemsize - 1))
level = lambda x: 20 * np.log10(max(np.sqrt(np.mean(x[len(x) // 2:] ** 2)), 1e-9))
tone, sent = load("tone.wav"), load("sent.wav")
applied, realtime, reopened = (level(load(n)) for n in ("applied.wav", "realtime.wav", "reopened.wav"))
print(f"tone {level(tone):.1f} dBFS; through QF.SEND {level(sent):.1f}; QF.8526 applied at 0 dBu {applied:.1f}; "
      f"as a realtime effect at -40 dBu {realtime:.1f}, and after the project reopened {reopened:.1f}")
assert np.array_equal(tone, sent), "QF.SEND changed the audio"
assert applied < level(tone) - 4.0, "QF.8526 did not compress the tone"
assert realtime < applied - 2.0, "the realtime effect did not take its threshold"
assert abs(reopened - realtime) < 0.5, "the reopened project lost QF.8526's setting"
PY
