#!/usr/bin/env bash
# Draws the program's images (committed; rerun after changing them). Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/img/logos"
convert=/usr/bin/convert

# The window icon comes from the program's icon: make_icons.sh.

# Refresh icon: a circular arrow.
$convert -size 50x50 xc:none -fill none -stroke 'rgb(40,40,40)' -strokewidth 5 \
    -draw 'arc 9,9 41,41 30,320' \
    -stroke none -fill 'rgb(40,40,40)' -draw 'polygon 31,2 44,14 28,18' \
    -strip refresh.png

# Brand mark for the menu column: a word mark on a transparent ground, 180 x 45.
$convert -size 180x45 xc:none -fill 'rgb(77,156,238)' -draw 'roundrectangle 0,4 40,40 8,8' \
    -fill white -font DejaVu-Sans-Bold -pointsize 26 -annotate +9+32 'Q' \
    -fill 'rgb(30,30,30)' -font DejaVu-Sans-Bold -pointsize 24 -annotate +48+32 'Quorin' \
    -strip rsz_quorin_image.png
