#!/bin/bash
# Lists, for every drawing of a folder of the test data and every feature kind,
# a digest of what dsinfo writes: the info listing and each table's features as
# GeoJSON. Compared with a stored listing, it proves that the tables of the
# default reading have not changed by a byte.
# usage: dsinfo_drawings_digest.sh DSINFO PLUGIN FOLDER EXPECTED [--write]
# With --write the listing is stored as EXPECTED instead of compared.
# Exits 77 (skipped) when the folder is missing.
set -u

dsinfo=$1
plugin=$2
folder=${3%/}
expected=$4
write=${5:-}

if [ ! -d "$folder" ]; then
    echo "SKIP: no CAD test data in $folder"
    exit 77
fi
. "$(dirname "$0")/dsinfo_registered.sh"
# The default reading is what is checked, whatever the caller's environment says.
unset TRACTVIEW_CAD_READ_WHOLE

digest() {
    sha256sum | cut -c1-64
}

listing=$work/listing.txt
for kind in CADPoint CADLine CADArea CADText; do
    database="[$kind]$folder"
    # The folder path differs between machines; the listing names only the drawings.
    "$dsinfo" info --type Cad --database "$database" 2>&1 | sed "s|$folder|FOLDER|g" > "$work/info.txt"
    echo "$kind info $(digest < "$work/info.txt")" >> "$listing"
    tables=$(sed -n 's/^  Table "\(.*\)": .*/\1/p' "$work/info.txt" | sort)
    while IFS= read -r table; do
        [ -n "$table" ] || continue
        "$dsinfo" dump --type Cad --database "$database" --table "$table" --format geojson \
            > "$work/dump.txt" 2>&1
        echo "$kind $table $? $(digest < "$work/dump.txt")" >> "$listing"
    done <<< "$tables"
done

if [ "$write" = "--write" ]; then
    cp "$listing" "$expected"
    echo "wrote $(wc -l < "$expected") digests to $expected"
    exit 0
fi
if ! diff -u "$expected" "$listing"; then
    echo "FAIL: the default reading of $folder differs from $expected"
    exit 1
fi
echo "$(wc -l < "$listing") outputs as before"
