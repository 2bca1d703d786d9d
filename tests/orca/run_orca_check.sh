#!/usr/bin/env bash
# Runs orca_check.py: the real program with Debian's orca in one session of their own, inside
# scripts/ns-run (next to km-sim): Xvfb, openbox, a private session bus with the accessibility
# bus that at-spi-bus-launcher starts on demand, orca with a fresh profile whose speech goes to
# its debug log, and real X key presses (xdotool).
#   run_orca_check.sh KM_CONFIG
# A private PID namespace keeps orca from seeing (and refusing to start next to) another orca.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:?usage: run_orca_check.sh KM_CONFIG}
skip_code=77
[[ ${CI:-} == true ]] && skip_code=1
for tool in orca xdotool openbox Xvfb dbus-run-session /usr/libexec/at-spi-bus-launcher unshare; do
    command -v "$tool" >/dev/null || { echo "run_orca_check: $tool missing; skipping" >&2; exit $skip_code; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "run_orca_check: python3-pyatspi missing; skipping" >&2; exit $skip_code; }

if [[ ${KM_ORCA_INSIDE:-} != 1 ]]; then
    reason=$(unshare -p -f --mount-proc true 2>&1) ||
        { echo "run_orca_check: no PID namespace ($reason); skipping" >&2; exit $skip_code; }
    KM_ORCA_INSIDE=1 exec unshare -p -f --mount-proc "$0" "$@"
fi

work=$(mktemp -d)
# Xvfb picks a free display itself (tests run side by side) and writes its number once ready.
Xvfb -displayfd 3 -screen 0 "${KM_ORCA_SCREEN:-1400x800}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 200); do
    [[ -s $work/display ]] && break
    sleep 0.05
done
n=$(tr -d '[:space:]' <"$work/display")
[[ -n $n ]] || { echo "run_orca_check: Xvfb did not start" >&2; exit 1; }
mkdir -p "$work/home" "$work/runtime" "$work/orca"
chmod 700 "$work/runtime"
export DISPLAY=":$n" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
export KM_ORCA_WORK=$work
status=0
dbus-run-session -- /usr/bin/python3 "$here/orca_check.py" "$program" || status=$?
exit $status
