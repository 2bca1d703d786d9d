#!/usr/bin/env bash
# Installs the build into a scratch folder and checks the desktop integration there: every file
# under the one application id, the icon's size, the cross references between the files, the
# release of the project's version, and the validators of the desktop file and the AppStream
# metadata when they are installed.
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
for f in "$root/bin/km-config" "$desktop" "$metainfo" "$icon"; do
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
echo "install tree: ok"
