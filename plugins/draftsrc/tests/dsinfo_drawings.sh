#!/bin/bash
# Opens every drawing of a folder of the test data as a table of each feature
# kind through dsinfo, writes its features as GeoJSON and has GDAL read that back.
# usage: dsinfo_drawings.sh DSINFO PLUGIN FOLDER
# Exits 77 (skipped) when the folder or ogrinfo is missing.
set -u

dsinfo=$1
plugin=$2
folder=${3%/}
status=0

if [ ! -d "$folder" ]; then
    echo "SKIP: no CAD test data in $folder"
    exit 77
fi
if ! command -v ogrinfo > /dev/null; then
    echo "SKIP: ogrinfo (gdal-bin) is not installed"
    exit 77
fi
# The leak checker's known reports from system libraries, as scripts/test has it.
: "${LSAN_OPTIONS:=suppressions=$(dirname "$0")/../../../scripts/lsan.supp:print_suppressions=0}"
export LSAN_OPTIONS

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TRACTVIEW_REGISTRY_DIR=$work/registry
mkdir -p "$TRACTVIEW_REGISTRY_DIR"

fail() {
    echo "FAIL: $*"
    status=1
}

if ! "$dsinfo" register "$plugin" > "$work/register.txt" 2>&1; then
    cat "$work/register.txt"
    echo "FAIL: dsinfo cannot register $plugin"
    exit 1
fi

checked=0
# The drawings the folder listing must show: DXF, DGN and DWG files by name.
expected=$(cd "$folder" && ls -1 | grep -iE '\.(dxf|dgn|dwg)$' | sort)
for kind in CADPoint CADLine CADArea CADText; do
    database="[$kind]$folder"
    info=$work/info.txt
    if ! "$dsinfo" info --type Cad --database "$database" > "$info" 2> "$work/info.err"; then
        fail "dsinfo info on $database"
        cat "$work/info.err"
    fi
    listed=$(sed -n 's/^  Table "\(.*\)": .*/\1/p' "$info" | sort)
    missing=$(comm -23 <(echo "$expected") <(echo "$listed"))
    if [ -n "$missing" ]; then
        fail "$database does not list: $(echo $missing)"
    fi
    while IFS= read -r table; do
        [ -n "$table" ] || continue
        out=$work/features.geojson
        if ! "$dsinfo" dump --type Cad --database "$database" --table "$table" \
            --format geojson > "$out" 2> "$work/dump.err"; then
            fail "dsinfo dump of $table as $kind"
            head -20 "$work/dump.err"
            continue
        fi
        if ! ogrinfo -ro -al -so "$out" > "$work/ogrinfo.txt" 2>&1 ||
            grep -q '^ERROR' "$work/ogrinfo.txt"; then
            fail "GDAL cannot read the GeoJSON of $table as $kind"
            head -20 "$work/ogrinfo.txt"
            continue
        fi
        # Every feature the table has must come through.
        records=$(TABLE=$table awk '
            BEGIN { head = "  Table \"" ENVIRON["TABLE"] "\": feature table, " }
            index($0, head) == 1 { n = substr($0, length(head) + 1); sub(/ records$/, "", n); print n }' "$info")
        written=$(sed -n 's/^Feature Count: \([0-9]*\)$/\1/p' "$work/ogrinfo.txt")
        if [ "${written:-0}" != "${records:-?}" ]; then
            fail "$table as $kind: $records records, GDAL reads ${written:-none}"
            continue
        fi
        checked=$((checked + 1))
    done <<< "$listed"
done

echo "$checked tables written and read back"
if [ "$checked" -eq 0 ]; then
    fail "no drawing was checked"
fi
exit $status
