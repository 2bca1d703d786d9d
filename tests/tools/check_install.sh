#!/usr/bin/env bash
# Installs the build into a scratch folder and checks the desktop integration there: every file
# under the one application id, the icon's size, the cross references between the files, the
# release of the project's version, the validators of the desktop file and the AppStream
# metadata when they are installed, the manual page and the package documents, and that
# --version and --help print only their text where there is no desktop login.
#   check_install.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
build=$1 id=$2 version=$3
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
root=$dest/usr
desktop=$root/share/applications/$id.desktop
metainfo=$root/share/metainfo/$id.metainfo.xml
icons=$root/share/icons/hicolor
icon=$icons/64x64/apps/$id.png
man=$root/share/man/man1/km-config.1.gz
doc=$root/share/doc/km-config
for f in "$root/bin/km-config" "$desktop" "$metainfo" "$icon" "$man" "$doc/copyright" \
    "$doc/changelog.gz"; do
    [[ -f $f ]] || fail "not installed: ${f#"$dest"}"
done
[[ -x $root/bin/km-config ]] || fail "the program is not executable"

# PNG signature, then the IHDR width and height (big-endian) at bytes 16..23.
[[ $(od -An -tx1 -N8 "$icon" | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "icon is not a PNG"
# Every size desktops use, each of its own size, and the drawing they come from.
for size in 16 24 32 48 64 128 256 512; do
    png=$icons/${size}x${size}/apps/$id.png
    [[ -f $png ]] || fail "no ${size}x${size} icon"
    [[ $(od -An -tx1 -N8 "$png" | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "$png is not a PNG"
    [[ $(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n') == $(printf '%08x%08x' "$size" "$size") ]] ||
        fail "the ${size}x${size} icon is not $size x $size"
done
grep -q '<svg' "$icons/scalable/apps/$id.svg" || fail "no scalable icon"

grep -qx "Icon=$id" "$desktop" || fail "the desktop file does not name the icon $id"
grep -qx "Exec=km-config" "$desktop" || fail "the desktop file does not start km-config"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version in the metainfo"

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
    echo "desktop-file-validate not installed: not run"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
else
    echo "appstreamcli not installed: not run"
fi
gzip -t "$man" "$doc/changelog.gz" || fail "a compressed document is not gzip"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$doc/copyright" || fail "the copyright file is not in the machine-readable format"
if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
        "$man" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "the manual page has errors: $warnings"
fi

# No desktop login: no runtime folder, no display.
for option in --version --help; do
    out=$(env -u XDG_RUNTIME_DIR -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$dest" \
        "$root/bin/km-config" "$option" 2>&1 >/dev/null) || fail "km-config $option failed"
    [[ -z $out ]] || fail "km-config $option printed on standard error: $out"
done
[[ $(env -u XDG_RUNTIME_DIR TMPDIR="$dest" "$root/bin/km-config" --version) == "km-config $version" ]] ||
    fail "km-config --version does not print \"km-config $version\""
# The window's class is the launcher's StartupWMClass, so that a dock matches the two: the
# installed program's first window under Xvfb, with no network (its first dialog sends nothing).
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[[ -n $wm_class ]] || fail "the desktop file names no StartupWMClass"
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xprop >/dev/null; then
    n=80
    while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" ${program:+"$program"} 2>/dev/null; rm -rf "$dest"' EXIT
    for _ in $(seq 100); do
        [[ -S /tmp/.X11-unix/X$n ]] && break
        sleep 0.05
    done
    mkdir -p "$dest/home"
    DISPLAY=":$n" HOME="$dest/home" QT_QPA_PLATFORM=xcb unshare -r -n "$root/bin/km-config" \
        >/dev/null 2>&1 &
    program=$!
    window=
    for _ in $(seq 200); do
        window=$(DISPLAY=":$n" xdotool search --onlyvisible --pid "$program" 2>/dev/null | head -n 1) &&
            [[ -n $window ]] && break
        sleep 0.05
    done
    [[ -n $window ]] || fail "the program showed no window under Xvfb"
    classes=$(DISPLAY=":$n" xprop -id "$window" WM_CLASS)
    kill "$program"
    wait "$program" 2>/dev/null || true
    program=
    [[ $classes == *"\"$wm_class\""* ]] ||
        fail "the window's class ($classes) is not the desktop file's StartupWMClass $wm_class"
else
    echo "Xvfb, xdotool or xprop not installed: the window's class not checked"
fi
echo "install tree: ok"
