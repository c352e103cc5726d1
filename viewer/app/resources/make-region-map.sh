#!/usr/bin/env bash
# Draws the region chooser's image map (region-map.svg) from the real state boundaries
# of the sample project, placing each region inside the chooser's hit rectangles:
# the conterminous states in x 67..421, y 190..404 and Alaska in x 160..412, y 400..535
# (picture pixels, origin top left). Needs gdal-bin.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
data=${1:-$here/../../../sample/data}

# rings SHAPEFILE LAYER TOLERANCE: one line per ring, "x y,x y,..." in the layer's units
rings() {
  ogrinfo -q "$1" -dialect sqlite -sql \
    "SELECT ST_AsText(ST_SimplifyPreserveTopology(geometry, $3)) AS wkt FROM $2" |
    sed -n 's/^ *wkt (String) = //p' | sed 's/^MULTIPOLYGON *//; s/^POLYGON *//' |
    sed 's/)), *((/\n/g; s/), *(/\n/g' | tr -d '()'
}

# path XMIN XMAX YMIN YMAX PX0 PX1 PY0 PY1: rings on stdin -> SVG path data fitted to the box
path() {
  awk -v x0="$1" -v x1="$2" -v y0="$3" -v y1="$4" -v px0="$5" -v px1="$6" -v py0="$7" -v py1="$8" '
    BEGIN { s = (px1 - px0) / (x1 - x0); t = (py1 - py0) / (y1 - y0); if (t < s) s = t }
    { n = split($0, pts, ",")
      for (i = 1; i <= n; i++) {
        split(pts[i], c, " ")
        printf "%s%.1f %.1f", (i == 1 ? "M" : "L"), px0 + (c[1] - x0) * s, py1 - (c[2] - y0) * s
      }
      printf "Z" }'
}

conus=$(rings "$data/conus/states_conus.shp" states_conus 4000 |
        path -2356168 2255957 268062 3172596 68 420 191 403)
alaska=$(rings "$data/alaska/states_alaska.shp" states_alaska 4000 |
         path -2167728 1492589 416043 2374438 161 411 401 534)

cat > "$here/region-map.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="480" height="560" viewBox="0 0 480 560">
  <rect width="480" height="560" fill="#dbe7f0"/>
  <text x="240" y="120" font-family="Arial" font-size="22" font-weight="bold" text-anchor="middle" fill="#3c4a57">Choose a region</text>
  <text x="240" y="150" font-family="Arial" font-size="13" text-anchor="middle" fill="#3c4a57">Click the conterminous states or Alaska</text>
  <path d="$conus" fill="#c9bf9a" stroke="#6d6348" stroke-width="0.6" fill-rule="evenodd"/>
  <path d="$alaska" fill="#c9bf9a" stroke="#6d6348" stroke-width="0.6" fill-rule="evenodd"/>
</svg>
SVG
echo "wrote $here/region-map.svg"
