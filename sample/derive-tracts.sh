#!/usr/bin/env bash
# Derives the sample's permissive tracts from real deposit locations and copies the
# base layers it uses. Public data has no permissive tracts, so for a few deposit types
# the deposits of that type are buffered, overlapping buffers merged, the result
# simplified, and each polygon becomes a tract with a TRACT identifier and its DEP_TYPE.
# A rationale page is written for each tract from what the data show (deposit count,
# commodities, states), and tracts.sql gives each tract its LayerInfo row.
#
# Usage: sample/derive-tracts.sh [TESTDATA_GIS_FOLDER]   (needs gdal-bin)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
gis=${1:-$here/../../shared/testdata/gis}
data=$here/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

copy_layer() {  # copy_layer SRC_FOLDER NAME DEST_FOLDER
  mkdir -p "$3"
  for ext in shp shx dbf prj cpg; do cp "$1/$2.$ext" "$3/"; done
  chmod u+w "$3/$2".*
}

mkdir -p "$data/conus" "$data/alaska" "$data/rationale"
copy_layer "$gis/conus" states_conus "$data/conus"
# Layers whose records have no key of their own get one (a key that repeats makes a
# selection list its records more than once): the conterminous deposits DEP_ID, since
# SITE_ID repeats (8,546 values for 10,600 records) where the compilations list a site
# more than once; the rivers RIVER_ID.
copy_with_key() {  # copy_with_key SRC_FOLDER NAME DEST_FOLDER KEY
  ogr2ogr -overwrite "$3/$2.shp" "$1/$2.shp" -lco ENCODING=UTF-8 \
    -sql "SELECT *, CAST(FID + 1 AS integer(6)) AS $4 FROM $2"
}
copy_with_key "$gis/conus" deposits_conus "$data/conus" DEP_ID
copy_with_key "$gis/conus" rivers_conus "$data/conus" RIVER_ID
for layer in states_alaska deposits_alaska; do copy_layer "$gis/alaska" "$layer" "$data/alaska"; done
copy_with_key "$gis/alaska" rivers_alaska "$data/alaska" RIVER_ID
cp "$gis/conus/relief_conus.tif" "$data/conus/"
cp "$gis/alaska/relief_alaska.tif" "$data/alaska/"
chmod u+w "$data"/*/*.tif

: > "$here/tracts.sql"

# make_tracts REGION DEPOSITS STATES PREFIX FIRST_LAYER_ID "DEP_TYPE text" BUFFER_M SIMPLIFY_M "where"
make_tracts() {
  local region=$1 deposits=$2 states=$3 prefix=$4 layer_id=$5 deptype=$6 buffer=$7 simplify=$8 where=$9
  local src=$data/$region/$deposits.shp layer=tracts_${prefix,,}
  local merged=$work/merged.shp parts=$work/parts.shp

  # Buffer, merge what overlaps, split into single polygons, simplify.
  rm -f "$work"/merged.* "$work"/parts.*
  ogr2ogr -overwrite "$merged" "$src" -dialect sqlite -nln merged -nlt MULTIPOLYGON -sql \
    "SELECT ST_Union(ST_Buffer(geometry, $buffer)) AS geometry FROM $deposits WHERE $where"
  ogr2ogr -overwrite "$parts" "$merged" -explodecollections -nln parts \
    -nlt POLYGON -dialect sqlite -sql \
    "SELECT ST_SimplifyPreserveTopology(geometry, $simplify) AS geometry FROM merged"

  # Number the tracts from west to east and count what each holds.
  ogr2ogr -f "ESRI Shapefile" -overwrite "$data/$region/$layer.shp" "$parts" \
    -nln "$layer" -nlt POLYGON -lco ENCODING=UTF-8 -dialect sqlite -sql \
    "SELECT printf('$prefix-%02d', ROW_NUMBER() OVER (ORDER BY ST_MinX(p.geometry))) AS TRACT,
            CAST('$deptype' AS TEXT) AS DEP_TYPE,
            (SELECT count(*) FROM \"$src\".$deposits d
               WHERE ($where) AND ST_Intersects(d.geometry, p.geometry)) AS NDEPOSITS,
            p.geometry AS geometry
     FROM parts p"

  # One rationale page per tract, from the deposits inside it.
  ogr2ogr -f CSV -lco SEPARATOR=TAB "$work/$layer.csv" "$data/$region/$layer.shp" -dialect sqlite -sql \
    "SELECT t.TRACT, t.NDEPOSITS,
            (SELECT group_concat(DISTINCT s.NAME) FROM \"$data/$region/$states.shp\".$states s
               WHERE ST_Intersects(s.geometry, t.geometry)) AS STATES,
            (SELECT group_concat(d.COMMOD, '; ') FROM \"$src\".$deposits d
               WHERE ($where) AND ST_Intersects(d.geometry, t.geometry)) AS COMMODS,
            (SELECT group_concat(d.NAME, '|') FROM (SELECT NAME, geometry FROM \"$src\".$deposits dd
               WHERE ($where) ORDER BY NAME) d WHERE ST_Intersects(d.geometry, t.geometry)) AS NAMES,
            CAST(ST_Area(t.geometry) / 1e6 AS INTEGER) AS AREA_KM2
     FROM $layer t ORDER BY t.TRACT"

  tail -n +2 "$work/$layer.csv" | tr -d '"' | while IFS=$'\t' read -r tract count states commods names area; do
    local commodities
    commodities=$(tr ';' '\n' <<<"$commods" | sed 's/^ *//; s/ *$//' | grep -v '^$' \
                  | sort | uniq -c | sort -rn | head -8 | awk '{print $2" ("$1")"}' | paste -sd, - \
                  | sed 's/,/, /g')
    local examples
    examples=$(tr '|' '\n' <<<"$names" | grep -v '^$' | sort -u | head -6 | paste -sd, - | sed 's/,/, /g')
    local deposits_text="$count known deposits"
    [[ $count == 1 ]] && deposits_text="one known deposit"
    cat > "$data/rationale/$tract.html" <<HTML
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Tract $tract</title></head>
<body>
<h1>Permissive tract $tract</h1>
<p><b>Deposit type:</b> $deptype</p>
<p><b>Area:</b> about $area km&sup2; in ${states:-(outside state boundaries)}.</p>
<h2>Rationale</h2>
<p>The tract outlines ground within $((buffer / 1000)) km of $deposits_text of this type recorded in the national compilations. Overlapping
neighbourhoods were merged into one tract and its outline simplified to
$((simplify / 1000)) km, so the boundary shows where the known deposits cluster,
not a geological contact.</p>
<p><b>Commodities reported</b> (number of deposits): ${commodities:-none reported}.</p>
<p><b>Deposits inside the tract include:</b> ${examples:-unnamed sites}.</p>
<p>Derived for the sample project by <code>sample/derive-tracts.sh</code>; see
<code>sample/SOURCES.md</code> for the data.</p>
</body></html>
HTML
    printf "INSERT INTO LayerInfo (LayerId, LayerName, DisplayOrder, Html) VALUES (%d, '%s', %d, 'rationale\\\\%s.html');\n" \
      "$((layer_id + 10#${tract##*-}))" "$tract" "$((layer_id + 10#${tract##*-}))" "$tract" >> "$here/tracts.sql"
  done
}

make_tracts conus deposits_conus states_conus SHCU 1000 "Sediment-hosted copper" 40000 4000 \
  "DEP_TYPE IN ('Sediment-hosted stratabound copper','Redbed Cu','Reduced facies Cu')"
make_tracts conus deposits_conus states_conus PCR 1100 "Podiform chromite" 25000 3000 \
  "DEP_TYPE LIKE '%chromite%'"
make_tracts conus deposits_conus states_conus PCU 1200 "Porphyry copper" 50000 5000 \
  "DEP_TYPE LIKE '%orphyry%'"
make_tracts alaska deposits_alaska states_alaska AKAU 3000 "Gold mines (placer and lode)" 30000 3000 \
  "SITE_TYPE LIKE 'Mine%' AND (' ' || COMMOD || ';') LIKE '% Au;%'"
make_tracts alaska deposits_alaska states_alaska AKCU 3100 "Copper mines" 30000 3000 \
  "SITE_TYPE LIKE 'Mine%' AND (' ' || COMMOD || ';') LIKE '% Cu;%'"

# Tract labels: one point per conterminous tract, at a point inside it, with the text
# field "Text" that text-only layers draw.
rm -f "$data/conus/tract_labels".*
for layer in tracts_shcu tracts_pcu tracts_pcr; do
  ogr2ogr -append "$data/conus/tract_labels.shp" "$data/conus/$layer.shp" -nln tract_labels \
    -nlt POINT -lco ENCODING=UTF-8 -dialect sqlite -sql \
    "SELECT TRACT AS Text, DEP_TYPE, ST_PointOnSurface(geometry) AS geometry FROM $layer"
done

# Major deposits: the 351 sites of the major-deposits compilation, drawn with a
# character marker.
ogr2ogr -overwrite "$data/conus/major_deposits.shp" "$data/conus/deposits_conus.shp" \
  -nln major_deposits -lco ENCODING=UTF-8 -where "SRC = 'major_deposits'"

# Photographs: the sample has no field photographs of deposits, so three public-domain
# pictures are linked to three real major deposits as examples of hot links; each
# caption says what the picture really shows.
mkdir -p "$data/photos"
cp "$gis/photos/gravel_cc0.jpg" "$gis/photos/dscovr_launch_spacex_pd.jpg" \
   "$gis/photos/hubble_deep_field_nasa_pd.jpg" "$data/photos/"
chmod u+w "$data/photos"/*
ogr2ogr -overwrite "$data/conus/photo_sites.shp" "$data/conus/major_deposits.shp" \
  -nln photo_sites -lco ENCODING=UTF-8 -dialect sqlite -sql \
  "SELECT SITE_ID, NAME, CASE NAME
            WHEN 'Bingham Canyon' THEN 'photos\\gravel_cc0.jpg'
            WHEN 'Climax' THEN 'photos\\dscovr_launch_spacex_pd.jpg'
            ELSE 'photos\\hubble_deep_field_nasa_pd.jpg' END AS PHOTO,
          NAME || ': ' || CASE NAME
            WHEN 'Bingham Canyon' THEN 'example picture (gravel, CC0 texture photograph)'
            WHEN 'Climax' THEN 'example picture (rocket launch, public domain)'
            ELSE 'example picture (Hubble deep field, NASA)' END AS CAPTION,
          geometry
   FROM major_deposits WHERE NAME IN ('Bingham Canyon', 'Climax', 'Homestake')"

echo "tracts and derived layers written to $data; LayerInfo rows in $here/tracts.sql"
