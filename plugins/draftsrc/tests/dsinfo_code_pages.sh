#!/bin/bash
# Drawings whose texts are in a code page other than UTF-8, written by dsinfo
# as GeoJSON and CSV: every output must be UTF-8 that a strict JSON parser reads,
# holding the texts as the drawing's code page spells them.
# usage: dsinfo_code_pages.sh DSINFO PLUGIN
# Exits 77 (skipped) when python3 is missing.
set -u

dsinfo=$1
plugin=$2
if ! command -v python3 > /dev/null; then
    echo "SKIP: python3 is not installed"
    exit 77
fi
. "$(dirname "$0")/dsinfo_registered.sh"
mkdir -p "$work/drawings"

# A drawing with one text on one layer, both named in the code page's bytes.
drawing() {  # FILE CODEPAGE BYTES
    printf '0\nSECTION\n2\nHEADER\n9\n$DWGCODEPAGE\n3\n%s\n0\nENDSEC\n' "$2" > "$1"
    printf '0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n%b\n10\n1\n20\n2\n40\n1\n1\n%b\n0\nENDSEC\n0\nEOF\n' \
        "$3" "$3" >> "$1"
}
drawing "$work/drawings/japanese.dxf" ANSI_932 '\x92\x6e\x90\x7d'   # "map" in Shift-JIS
drawing "$work/drawings/western.dxf" ANSI_1252 'Caf\xe9 \x80'
drawing "$work/drawings/cyrillic.dxf" ANSI_1251 '\xd0\xf3\xe4\xe0'

status=0
check() {  # TABLE EXPECTED
    for format in geojson csv; do
        out=$work/out.$format
        if ! "$dsinfo" dump --type Cad --database "[CADText]$work/drawings" --table "$1" \
            --format $format > "$out" 2> "$work/dump.err"; then
            echo "FAIL: dsinfo dump of $1 as $format"
            head -5 "$work/dump.err"
            status=1
            continue
        fi
        if ! python3 - "$out" "$format" "$2" << 'PY'
import csv, io, json, sys
path, form, expected = sys.argv[1], sys.argv[2], sys.argv[3]
text = open(path, "rb").read().decode("utf-8")  # strict: any stray byte fails
if form == "geojson":
    values = [str(v) for f in json.loads(text)["features"] for v in f["properties"].values()]
else:
    values = [v for row in csv.reader(io.StringIO(text)) for v in row]
if values.count(expected) < 2:  # the text and its layer
    sys.exit("expected %r twice among %r" % (expected, values))
PY
        then
            echo "FAIL: $1 as $format"
            status=1
        fi
    done
}
check japanese.dxf "地図"
check western.dxf "Café €"
check cyrillic.dxf "Руда"
exit $status
