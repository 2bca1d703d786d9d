#!/usr/bin/env bash
# The Windows package as a user gets it, under Wine, inside scripts/ns-run next to km-sim and
# its module (10.99.0.20, Room-12, admin / s3cret):
# - the portable zip, unpacked anywhere, starts with nothing but its own DLLs (--version) and
#   finds the module (--discover);
# - the installer, run silently (/S), installs under Program Files with a Start menu entry and
#   an Apps entry; the installed program starts (--version), saves the device's settings
#   through the module with CR LF line ends, and a file applied with it reaches the device;
# - its window goes through the network wizard driven by keys from outside, and a setting
#   changed there reaches the device (wizard_by_keyboard.sh; on a failure the screen is saved
#   as FAILURE_SHOT);
# - the uninstaller, run silently, leaves none of that behind.
#   check_package.sh PACKAGE_DIR WINE_DIR FAILURE_SHOT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
package=${1:?usage: check_package.sh PACKAGE_DIR WINE_DIR FAILURE_SHOT} wine_dir=${2:?}
failure_shot=${3:?}
rm -f "$failure_shot"
fail() { echo "FAIL: $*" >&2; exit 1; }
[[ ${KM_ISOLATED:-} == 1 ]] || fail "run through scripts/ns-run: the program searches the network"
zip=$(echo "$package"/km-config-*-windows-x86_64.zip)
setup=$(echo "$package"/km-config-*-windows-x86_64-setup.exe)
[[ -f $zip && -f $setup ]] || fail "no package in $package (scripts/windows-package)"
version=${zip##*/km-config-}
version=${version%%-windows-*}
wine_run=("$root/scripts/wine-run" --bare --wine-dir "$wine_dir")
sim() { "$root/scripts/sim-control" "$@" >/dev/null; }
sim_get() { "$root/scripts/sim-control" "get $1" | sed 's/^ok //'; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
network=(--network 10.99.0.20 --username admin --password s3cret)

echo "== the portable zip"
mkdir "$work/zip"
(cd "$work/zip" && unzip -q "$zip")
exe=$(echo "$work"/zip/*/km-config.exe)
out=$("${wine_run[@]}" -- "$exe" --version | tr -d '\r')
[[ $out == "km-config $version" ]] || fail "zip: --version printed '$out'"
out=$("${wine_run[@]}" -- "$exe" --discover | tr -d '\r')
grep -q $'^10.99.0.20\tRoom-12\t' <<<"$out" || fail "zip: --discover printed '$out'"
echo "starts with its own DLLs and finds the module"

echo "== the installer"
prefix=$work/prefix
start=$SECONDS
"${wine_run[@]}" --prefix "$prefix" -- "$setup" /S
echo "installed silently in $((SECONDS - start)) s"
installed="$prefix/drive_c/Program Files/Pylora Utility"
menu_entry="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pylora Utility.lnk"
uninstall_key='[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\km-config]'
for f in km-config.exe Qt6Core.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
    uninstall.exe; do
    [[ -f $installed/$f ]] || fail "not installed: $f"
done
[[ -f $menu_entry ]] || fail "no Start menu entry"
grep -qF "$uninstall_key" "$prefix/system.reg" || fail "no Apps entry in the registry"
grep -A20 -F "$uninstall_key" "$prefix/system.reg" | grep -q "\"DisplayVersion\"=\"$version\"" ||
    fail "the Apps entry does not name version $version"

installed_exe='C:\Program Files\Pylora Utility\km-config.exe'
out=$("${wine_run[@]}" --prefix "$prefix" -- "$installed_exe" --version | tr -d '\r')
[[ $out == "km-config $version" ]] || fail "installed: --version printed '$out'"

# The device through the module: saved, changed from outside, the file applied again.
sim reset "set buzzer on" "set km 3"
file=$work/room-12.txt
"${wine_run[@]}" --prefix "$prefix" -- "$installed_exe" "${network[@]}" --save "$file" >/dev/null ||
    fail "installed: --save failed"
grep -q $'^Buzzer: //B1\r$' "$file" || fail "the saved file has no 'Buzzer: //B1' line ending in CR LF"
[[ $(grep -c $'\r$' "$file") == $(wc -l <"$file") ]] || fail "a saved line does not end in CR LF"
sim "set buzzer off" "set km 1"
"${wine_run[@]}" --prefix "$prefix" -- "$installed_exe" "${network[@]}" --apply "$file" >/dev/null ||
    fail "installed: --apply failed"
[[ $(sim_get buzzer) == on && $(sim_get km) == 3 ]] || fail "the device did not receive the file"
echo "the installed program saved the device's settings with CR LF and applied them"

# Its window, as a keyboard user goes through the network wizard to the device.
"$here/wizard_by_keyboard.sh" "$wine_dir" "$prefix" "$failure_shot"

echo "== the uninstaller"
"${wine_run[@]}" --prefix "$prefix" -- 'C:\Program Files\Pylora Utility\uninstall.exe' /S
[[ ! -e $installed ]] || fail "left behind: $(cd "$installed" && find . | tr '\n' ' ')"
[[ ! -e $menu_entry ]] || fail "the Start menu entry is left behind"
! grep -qF "$uninstall_key" "$prefix/system.reg" || fail "the Apps entry is left behind"
echo "uninstalled silently, nothing left behind"
