#!/bin/sh
# icon_test.sh ICONS_DIR: each NxN.png of ICONS_DIR is drawn in the middle of
# its square: the centre of its opaque area (weighted by alpha) lies within
# 0.05 pixels of the square's centre, (N - 1) / 2 in pixel coordinates, and
# it keeps a margin on no side that the opposite side lacks.
set -u
magick=/usr/bin/convert
failures=0
for file in "$1"/*x*.png; do
  size="$(basename "$file" .png | cut -dx -f1)"
  result="$($magick "$file" -alpha extract -depth 8 txt:- | awk -v n="$size" -F'[,: ()]+' '
    NR > 1 { a = $4; t += a; x += a * $1; y += a * $2
             if (a > 0) { if (!seen || $1 < l) l = $1; if ($1 > r) r = $1
                          if (!seen || $2 < u) u = $2; if ($2 > d) d = $2; seen = 1 } }
    END {
      c = (n - 1) / 2; dx = x / t - c; dy = y / t - c
      ok = dx * dx < 0.0025 && dy * dy < 0.0025 && l == n - 1 - r && u == n - 1 - d
      printf "%s centre offset %.3f,%.3f margins left %d right %d top %d bottom %d\n",
             ok ? "ok" : "FAIL", dx, dy, l, n - 1 - r, u, n - 1 - d }')"
  echo "$size x $size: $result"
  case "$result" in ok*) ;; *) failures=$((failures + 1)) ;; esac
done
[ -n "${size:-}" ] || { echo "FAIL: no icons in $1"; exit 1; }
[ "$failures" -eq 0 ]
