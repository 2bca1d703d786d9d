#!/usr/bin/env bash
# The installed km-config.exe as a keyboard user meets it: under Wine with the windows platform
# plugin on an Xvfb display with a window manager (openbox), driven from outside by real X key
# presses (xdotool, XTEST) through the network wizard to the device behind module 10.99.0.20
# (Room-12, admin / s3cret), where one setting is changed; then closed with Alt+F4.
#
#   wizard_by_keyboard.sh WINE_DIR PREFIX FAILURE_SHOT
#
# Runs inside scripts/ns-run next to km-sim (KM_SIM_CONTROL), after the installer has run in
# PREFIX. Every step waits, within a bound, for what shows that the program got there: the
# window of the step (the dialogs share one title, so they are told apart by their size), the
# input focus on it, what reached the simulated module and device, the look of the controls
# that a user waits for (a dialog's buttons no longer greyed, the connection indicator green),
# and the event log. On a failure the step is named and the screen is saved as FAILURE_SHOT (a
# PNG).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
wine_dir=${1:?usage: wizard_by_keyboard.sh WINE_DIR PREFIX FAILURE_SHOT} prefix=${2:?}
shot=${3:?}
[[ ${KM_ISOLATED:-} == 1 ]] || { echo "FAIL: run through scripts/ns-run" >&2; exit 1; }

exe='C:\Program Files\Pylora Utility\km-config.exe'
log_file=$prefix/drive_c/users/Public/Documents/KM_log.txt
# The dialogs' fixed sizes and the main window's.
method_size=405x170 hardware_size=405x341 login_size=405x205 ip_size=500x450
main_size=1305x693
# The style's colours that tell a user a control is live: a dialog button's frame once it is
# enabled (greyed ones have another), and the connection indicator once the device answers.
button_frame="77 156 238"
connected="0 128 0"

work=$(mktemp -d)
xvfb='' wm='' program='' display='' step=start
cleanup() {
    if [[ -n $program ]] && kill -0 "$program" 2>/dev/null; then
        WINEPREFIX=$prefix wineserver --kill 2>/dev/null || true
        wait "$program" 2>/dev/null || true
    fi
    [[ -z $wm ]] || kill "$wm" 2>/dev/null || true
    [[ -z $xvfb ]] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: the wizard by keyboard, step '$step': $*" >&2
    if [[ -f $work/Xvfb_screen0 ]] && python3 "$here/screen.py" png "$work/Xvfb_screen0" "$shot"; then
        echo "the screen then: $shot" >&2
    fi
    echo "windows shown: $(windows | tr '\n' ' ')" >&2
    [[ ! -f $log_file ]] || { echo "event log:" >&2; sed 's/^/  /' "$log_file" >&2; }
    echo "the device received: $(sim commands | python3 -c 'import sys
print(" ".join(bytes.fromhex(c).decode("latin-1") for c in sys.stdin.read().split()[1:] if c != "-"))')" >&2
    echo "the device's KM control: $(sim "get km")" >&2
    [[ ! -s $work/program.log ]] || { echo "program output:" >&2; tail -n 20 "$work/program.log" >&2; }
    exit 1
}

# Polls CONDITION (a command) every 0.1 s for at most SECONDS; fails naming WHAT otherwise.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local end=$((SECONDS + seconds))
    until "$@"; do
        ((SECONDS < end)) || fail "$what (not within $seconds s)"
        sleep 0.1
    done
}

x() { DISPLAY=$display "$@"; }
# The program's visible top-level windows: "ID WIDTHxHEIGHT X Y" each.
windows() {
    local id
    for id in $(x xdotool search --onlyvisible --class 'km-config\.exe' 2>/dev/null); do
        x xdotool getwindowgeometry --shell "$id" 2>/dev/null |
            awk -F= -v id="$id" '{ v[$1] = $2 } END { if (v["WIDTH"]) print id, v["WIDTH"] "x" v["HEIGHT"], v["X"], v["Y"] }'
    done
}
# Sets `window` (and its place) to the program's one visible window when it has SIZE.
only_window() {
    local shown
    shown=$(windows)
    [[ $(wc -l <<<"$shown") == 1 && $(awk '{ print $2 }' <<<"$shown") == "$1" ]] || return 1
    read -r window _ window_x window_y <<<"$shown"
}
focused() { [[ $(x xdotool getwindowfocus 2>/dev/null) == "$window" ]]; }
# Waits for the step's window alone on the screen, with the input focus.
wait_for_window() {
    wait_for 30 "no window of $1 alone on the screen" only_window "$1"
    window_size=$1
    wait_for 10 "the window of $1 did not get the input focus" focused
}
# At least MIN pixels of colour "R G B" in the step's window.
shows_colour() {
    local w=${window_size%x*} h=${window_size#*x} colour
    read -ra colour <<<"$2"
    (($(python3 "$here/screen.py" count "$work/Xvfb_screen0" "$window_x" "$window_y" "$w" "$h" \
        "${colour[@]}") >= $1))
}
key() { x xdotool key --delay 80 "$@"; }
type_text() { x xdotool type --delay 80 "$1"; }
sim() { "$root/scripts/sim-control" "$@"; }
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
# Datagrams that reached the module's port 23 contain this command (a carriage return after it).
relayed() { sim datagrams | grep -q "$(hex "$1")0d"; }
# The module got this many login frames (command 03) with the right credentials.
logins_accepted() { (($(sim "usr frames" | tr ' ' '\n' | grep -c '^ff..03.*:ok$') >= $1)); }
searched() { sim "usr frames" | tr ' ' '\n' | grep -q '^ff..01.*:ok$'; }
km_is() { [[ $(sim "get km") == "ok $1" ]]; }
# The event log has this line (Windows writes it with CR LF).
log_has() { [[ -f $log_file ]] && tr -d '\r' <"$log_file" | grep -qxF "$1"; }
program_ended() { ! kill -0 "$program" 2>/dev/null; }

for tool in xdotool openbox xprop Xvfb python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps)"
done
sim reset "set km 1" "usr clear" >/dev/null
rm -f "$log_file" "$shot"

start=$SECONDS
step="the display"
# Xvfb picks a free display (tests run side by side) and keeps its screen in a file here.
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -fbdir "$work" 3>"$work/display" \
    >/dev/null 2>&1 &
xvfb=$!
wait_for 10 "Xvfb did not start" test -s "$work/display"
display=:$(tr -d '[:space:]' <"$work/display")
x openbox >/dev/null 2>&1 &
wm=$!
wait_for 10 "openbox did not take the display" \
    bash -c "DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
# The pointer rests outside every window: no control shows its hover look.
x xdotool mousemove 1399 899

step="the method dialog"
DISPLAY=$display "$root/scripts/wine-run" --bare --wine-dir "$wine_dir" --prefix "$prefix" -- \
    "$exe" >"$work/program.log" 2>&1 &
program=$!
wait_for_window $method_size
log_has 'Start.........' || fail "the event log has no start line: $(cat "$log_file" 2>&1)"
# TCP/IP (Network) is preselected; Tab goes on to Continue.
key Tab space

step="the module list"
wait_for 30 "the module was not searched for" searched
wait_for_window $hardware_size
# Continue and Refresh come alive when the search has ended with the list filled.
wait_for 20 "the search did not end with its buttons enabled" shows_colour 500 "$button_frame"
# The only module is chosen; Return presses the default button, Continue.
key Return

step="the login"
wait_for_window $login_size
type_text admin
key Tab
type_text s3cret
key Return
wait_for 20 "the module did not accept the login" logins_accepted 1

step="the IP settings"
wait_for_window $ip_size
# The dialog reads the module's settings with a login of its own, its buttons greyed until then.
wait_for 20 "the module's settings were not read" logins_accepted 2
wait_for 20 "the dialog's buttons did not come alive" shows_colour 500 "$button_frame"
# The focus is on the module's mode; Shift+Tab goes back to the module's address, the first
# stop, and once more round to Connect, the last button.
key shift+Tab shift+Tab space

step="the main window"
wait_for_window $main_size
for query in //rl //?? //BP; do
    wait_for 20 "the query $query did not reach the device" relayed "$query"
done
wait_for 20 "the connection indicator did not turn green" shows_colour 50 "$connected"

step="the KM Control list"
# From the Configuration page button, where the window opens with the focus, Tab goes through
# the two other page buttons, Off, the settings file buttons, Admin Settings and Connection
# Settings to the first list of the page.
key Tab Tab Tab Tab Tab Tab Tab Tab Down
wait_for 20 "the KM control of 2 was not relayed to the device" relayed //c2
wait_for 10 "the device's KM control is not 2" km_is 2

step="closing the window"
key alt+F4
wait_for 30 "the program did not end" program_ended
status=0
wait "$program" || status=$?
program=''
((status == 0)) || fail "the program ended with status $status"
log_has 'Stop.........' || fail "the event log has no stop line"
echo "the installed program went through the network wizard by keyboard in $((SECONDS - start)) s;"
echo "the device holds the KM control chosen there, the event log has its start and stop lines"
