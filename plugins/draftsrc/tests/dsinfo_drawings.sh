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
. "$(dirname "$0")/dsinfo_registered.sh"

fail() {
    echo "FAIL: $*"
    status=1
}

# A drawing may be refused only when it cannot be read: a DWG file of a
# release not read (before R13) or one too short to hold a drawing. A refusal
# must name the file on stderr with a non-zero exit.
refusable() {
    local file=$folder/$1
    case "$1" in
        *.dwg | *.DWG) ;;
        *) return 1 ;;
    esac
    [ "$(stat -c %s "$file")" -lt 256 ] && return 0
    case "$(head -c 6 "$file")" in
        AC1012 | AC1014 | AC1015 | AC1018 | AC1021 | AC1024 | AC1027 | AC1032) return 1 ;;
    esac
    return 0
}

declare -A records_of
checked=0
# The drawings the folder listing must show: DXF, DGN and DWG files by name.
expected=$(cd "$folder" && ls -1 | grep -iE '\.(dxf|dgn|dwg)$' | sort)
for kind in CADPoint CADLine CADArea CADText; do
    database="[$kind]$folder"
    info=$work/info.txt
    if ! "$dsinfo" info --type Cad --database "$database" > "$info" 2> "$work/info.err"; then
        # Only the tables of drawings that cannot be read may fail to open.
        unopened=$(sed -n 's/^  Table "\(.*\)": cannot be opened$/\1/p' "$info")
        bad=0
        while IFS= read -r table; do
            [ -n "$table" ] && ! refusable "$table" && bad=1
        done <<< "$unopened"
        if [ -z "$unopened" ] || [ "$bad" -ne 0 ]; then
            fail "dsinfo info on $database"
            cat "$work/info.err"
        fi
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
            if ! refusable "$table"; then
                fail "dsinfo dump of $table as $kind"
                head -20 "$work/dump.err"
            elif ! grep -qF "$table" "$work/dump.err"; then
                fail "the refusal of $table does not name it"
                head -20 "$work/dump.err"
            fi
            continue
        fi
        if refusable "$table"; then
            fail "$table is read although it cannot be a readable drawing"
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
        records_of[$table/$kind]=${records:-0}
        checked=$((checked + 1))
    done <<< "$listed"
done

# A DWG drawing gives as many features of each kind as its DXF twin, and a
# drawing the drawing program listed entities of (kinds we read) gives some.
readable_listed='"AcDb(Line|Arc|Circle|Ellipse|Point|Text|MText|Polyline|Mline)"'
while IFS= read -r table; do
    [ -n "$table" ] || continue
    case "$table" in *.dwg) ;; *) continue ;; esac
    refusable "$table" && continue
    twin=${table%.dwg}.dxf
    listing=$folder/${table%.dwg}.txt
    total=0
    for kind in CADPoint CADLine CADArea CADText; do
        ours=${records_of[$table/$kind]:-0}
        total=$((total + ours))
        if [ -n "${records_of[$twin/$kind]+set}" ] && [ "$ours" != "${records_of[$twin/$kind]}" ]; then
            fail "$table as $kind: $ours records, its twin $twin ${records_of[$twin/$kind]}"
        fi
    done
    if [ "$total" -eq 0 ] && [ -f "$listing" ] && grep -qE "ObjectName.*$readable_listed" "$listing"; then
        fail "$table gives no features although its listing has entities"
    fi
done <<< "$expected"

echo "$checked tables written and read back"
if [ "$checked" -eq 0 ]; then
    fail "no drawing was checked"
fi
exit $status
