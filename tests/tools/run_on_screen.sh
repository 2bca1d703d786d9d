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
xvfb=
trap 'kill ${wm:+$wm} ${xvfb:+$xvfb} 2>/dev/null || true; rm -rf "$work"' EXIT
# A mount namespace of its own (scripts/ns-run makes one): only there may the X socket folder be
# replaced, elsewhere that would hide the machine's own X sockets.
private_mounts=0
if [[ ${KM_ISOLATED:-} == 1 ]]; then
    init_mounts=$(readlink /proc/1/ns/mnt 2>/dev/null || true)
    [[ -z $init_mounts || $init_mounts != "$(readlink /proc/self/ns/mnt)" ]] && private_mounts=1
fi
if [[ $private_mounts == 1 ]] && mkdir -p /tmp/.X11-unix &&
    mount -t tmpfs -o mode=1777 none /tmp/.X11-unix 2>/dev/null; then
    # A socket folder of its own and no lock file, so no other server can take the display:
    # lock files in /tmp do not hold across PID namespaces, where a server (as the orca test
    # runs one) takes a display whose lock names a process it cannot see for stale. The number
    # differs between runs for the servers' compiled keymaps, which they name by it.
    n=$((100 + RANDOM % 800))
    Xvfb ":$n" -nolock -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 400); do
        [[ -S /tmp/.X11-unix/X$n ]] && break
        sleep 0.05
    done
    [[ -S /tmp/.X11-unix/X$n ]] || n=
else
    # Xvfb picks a free display itself (tests run side by side) and writes its number once
    # ready.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 400); do
        [[ -s $work/display ]] && break
        sleep 0.05
    done
    n=$(tr -d '[:space:]' <"$work/display")
fi
[[ -n $n ]] || { echo "run_on_screen: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export DISPLAY=":$n" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale
openbox --sm-disable >"$work/openbox.log" 2>&1 &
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
echo "run_on_screen: display :$n, ${size} at scale $scale" >&2
status=0
"$@" || status=$?
if [[ $status != 0 ]]; then
    echo "run_on_screen: Xvfb and openbox said:" >&2
    cat "$work/xvfb.log" "$work/openbox.log" >&2
fi
exit $status
