#!/usr/bin/env bash
# Writes the sample's drawing, data/drawings/assessment.dxf, from the sample's own
# layers: the rivers and the outlines of the permissive tracts, in the map's
# coordinates, each on a drawing layer of its name ("Rivers", "Tracts"). The drawing
# view of the project shows it through the drawing plug-in, so the view can be made
# again from the same data at any time.
#
# Usage: sample/make-drawing.sh   (needs gdal-bin)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
conus=$here/data/conus
out=$here/data/drawings/assessment.dxf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

add() {  # add SHAPEFILE DRAWING_LAYER
  local name
  name=$(basename "$1" .shp)
  ogr2ogr -f GPKG "$work/merged.gpkg" "$1" -append -nln merged -nlt MULTILINESTRING \
    -dialect SQLite -sql "SELECT geometry, '$2' AS Layer FROM \"$name\""
}

add "$conus/rivers_conus.shp" Rivers
for tracts in "$conus"/tracts_*.shp; do add "$tracts" Tracts; done
mkdir -p "$(dirname "$out")"
rm -f "$out"
ogr2ogr -f DXF "$out" "$work/merged.gpkg" merged
echo "wrote $out"
