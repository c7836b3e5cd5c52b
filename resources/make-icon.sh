#!/bin/sh
# Renders the one drawing mainicon.mvg (24 x 24 units) into:
#   mainicon.png            24 x 24 RGBA, embedded in the Linux window
#   mainicon.ico            one 24 x 24 32-bit image, the Windows MAINICON
#   icons/NxN.png           the desktop icon at the usual hicolor sizes
#   icons/scalable.svg      the same drawing as SVG
# All are committed; run this again after changing the drawing.
set -eu
cd "$(dirname "$0")"
magick=/usr/bin/convert   # ImageMagick 6; "convert" on PATH may be another tool

# render SIZE FILE: the drawing scaled from 24 units to SIZE pixels. Drawing
# coordinates name pixel centres, so the square's middle is 11.5 at 24 units
# and (SIZE - 1) / 2 at SIZE pixels: the scale is SIZE / 24 about the point
# -0.5, which keeps the drawing centred at every size.
render() {
  scale="$(awk -v size="$1" 'BEGIN { printf "%.6f", size / 24 }')"
  shift="$(awk -v size="$1" 'BEGIN { printf "%.6f", (size / 24 - 1) / 2 }')"
  $magick -size "$1x$1" xc:none -draw "affine $scale,0,0,$scale,$shift,$shift $(cat mainicon.mvg)" -strip \
    -define png:color-type=6 -define png:bit-depth=8 "PNG32:$2"
}

render 24 mainicon.png
$magick mainicon.png -define icon:auto-resize=24 -compress none ICO:mainicon.ico
mkdir -p icons
for size in 16 22 24 32 48 64 128 256; do
  render "$size" "icons/${size}x$size.png"
done

# The drawing uses only circles and the stroke and fill settings, which SVG
# has under the same names; a circle's second point lies on its edge. SVG
# coordinates name pixel edges, not centres: the drawing moves by half a unit.
awk '
  BEGIN {
    fill = "none"; stroke = "none"; width = 1; dash = "none"
    print "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
  }
  /^#/ || NF == 0 { next }
  $1 == "fill" { fill = $2; next }
  $1 == "stroke" { stroke = $2; next }
  $1 == "stroke-width" { width = $2; next }
  $1 == "stroke-dasharray" { dash = ($2 == "none") ? "none" : $2 " " $3; next }
  $1 == "circle" {
    split($2, centre, ","); split($3, edge, ",")
    r = sqrt((edge[1] - centre[1]) ^ 2 + (edge[2] - centre[2]) ^ 2)
    printf "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"%s\" stroke=\"%s\"", centre[1] + 0.5, centre[2] + 0.5, r, fill, stroke
    if (stroke != "none") printf " stroke-width=\"%s\" stroke-dasharray=\"%s\"", width, dash
    print "/>"
    next
  }
  { print "make-icon: unknown drawing command: " $0 > "/dev/stderr"; exit 1 }
  END { print "</svg>" }
' mainicon.mvg >icons/scalable.svg
