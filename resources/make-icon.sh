#!/bin/sh
# Renders mainicon.mvg into mainicon.png (24 x 24 RGBA, used by the Linux
# build) and mainicon.ico (one 24 x 24 32-bit image, the Windows MAINICON).
# Both outputs are committed; run this again after changing the drawing.
set -eu
cd "$(dirname "$0")"
magick=/usr/bin/convert   # ImageMagick 6; "convert" on PATH may be another tool
$magick -size 24x24 xc:none -draw "$(cat mainicon.mvg)" -strip \
  -define png:color-type=6 -define png:bit-depth=8 PNG32:mainicon.png
$magick mainicon.png -define icon:auto-resize=24 -compress none ICO:mainicon.ico
