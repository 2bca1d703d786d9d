#!/usr/bin/env bash
# Runs check_bus.py against the real program as a screen reader sees it: inside scripts/ns-run
# (next to km-sim), under Xvfb with openbox, on a session bus of its own with the accessibility
# bus that at-spi-bus-launcher starts on demand.
#   run_bus_check.sh KM_CONFIG
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:?usage: run_bus_check.sh KM_CONFIG}
skip_code=77
[[ ${CI:-} == true ]] && skip_code=1
for tool in Xvfb openbox dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "run_bus_check: $tool missing; skipping" >&2; exit $skip_code; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "run_bus_check: python3-pyatspi missing; skipping" >&2; exit $skip_code; }

work=$(mktemp -d)
wm=
n=90
while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1400x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $wm $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [[ -S /tmp/.X11-unix/X$n ]] && break
    sleep 0.05
done
# A window manager, as on a desktop: it activates the windows as they show.
DISPLAY=":$n" openbox >/dev/null 2>&1 &
wm=$!
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export DISPLAY=":$n" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
status=0
dbus-run-session -- /usr/bin/python3 "$here/check_bus.py" "$program" || status=$?
exit $status
