#!/usr/bin/env bash
# Renders the program's icon (img/logos/km-config.svg) at the sizes desktops use, into
# icons/NxN.png (committed; rerun after changing the drawing). The Linux install ships them
# and the SVG in the hicolor theme; the Windows build makes its .ico from them
# (packaging/windows/make-icon). Needs rsvg-convert (Debian's librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p icons
for size in 16 24 32 48 64 128 256 512; do
    rsvg-convert -w "$size" -h "$size" img/logos/km-config.svg -o "icons/${size}x${size}.png"
done
# The window's own icon, in the program's resources.
cp icons/64x64.png img/logos/Pylora_app_icon.png
