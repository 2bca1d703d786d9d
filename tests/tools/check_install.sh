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
icon=$root/share/icons/hicolor/64x64/apps/$id.png
man=$root/share/man/man1/km-config.1.gz
doc=$root/share/doc/km-config
for f in "$root/bin/km-config" "$desktop" "$metainfo" "$icon" "$man" "$doc/copyright" \
    "$doc/changelog.gz"; do
    [[ -f $f ]] || fail "not installed: ${f#"$dest"}"
done
[[ -x $root/bin/km-config ]] || fail "the program is not executable"

# PNG signature, then the IHDR width and height (big-endian) at bytes 16..23.
[[ $(od -An -tx1 -N8 "$icon" | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "icon is not a PNG"
[[ $(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n') == 0000004000000040 ]] || fail "icon is not 64 x 64"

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
echo "install tree: ok"
