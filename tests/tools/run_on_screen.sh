#!/usr/bin/env bash
# Runs a command on a screen of its own, as a user's desktop shows it: Xvfb of the given size,
# openbox framing the windows, Qt's scale factor set; inside scripts/ns-run when the command
# talks to the simulator.
#   run_on_screen.sh WIDTHxHEIGHT SCALE COMMAND [ARG...]
# Missing Xvfb or openbox is a skip (77; a failure under CI=true).
set -euo pipefail
size=${1:?usage: run_on_screen.sh WIDTHxHEIGHT SCALE COMMAND [ARG...]}
scale=${2:?usage: run_on_screen.sh WIDTHxHEIGHT SCALE COMMAND [ARG...]}
shift 2
skip_code=77
[[ ${CI:-} == true ]] && skip_code=1
for tool in Xvfb openbox; do
    command -v "$tool" >/dev/null ||
        { echo "run_on_screen: $tool missing; skipping" >&2; exit $skip_code; }
done

work=$(mktemp -d)
wm=
# Xvfb picks a free display itself (tests run side by side) and writes its number once ready.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill ${wm:+$wm} $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 400); do
    [[ -s $work/display ]] && break
    sleep 0.05
done
n=$(tr -d '[:space:]' <"$work/display")
[[ -n $n ]] || { echo "run_on_screen: Xvfb did not start" >&2; exit 1; }
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export DISPLAY=":$n" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# Windows shown before openbox manages the screen get their frames late; the program copes,
# but the command should start on the desktop a user has.
if command -v xprop >/dev/null; then
    for _ in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
else
    sleep 1
fi
status=0
"$@" || status=$?
exit $status
