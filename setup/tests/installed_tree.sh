#!/bin/bash
# Installs the build into a temporary prefix and runs the installed programs
# from that tree alone: nothing of the build folder on any search path, no
# program folder or library path from the environment.
# usage: installed_tree.sh BUILD_DIR BUILD_TRACTVIEW SAMPLE_DIR
set -u

build=$1
build_tractview=$2
sample=$3
status=0

# The leak checker's known reports from system libraries, as scripts/test has it.
: "${LSAN_OPTIONS:=suppressions=$(cd "$(dirname "$0")/../.." && pwd)/scripts/lsan.supp:print_suppressions=0}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
mkdir -p "$work/home" "$work/elsewhere"

fail() {
    echo "FAIL: $*"
    status=1
}

# Only what any program gets, the sanitizers' settings and a registry of our own
# (the build's program runs the same way, for the same picture).
installed() {
    (cd "$work/elsewhere" &&
        env -i PATH=/usr/bin:/bin HOME="$work/home" QT_QPA_PLATFORM=offscreen \
            ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="$LSAN_OPTIONS" \
            UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" TRACTVIEW_REGISTRY_DIR="$work/registry" "$@")
}

if ! cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi

for file in bin/tractview bin/dsinfo \
    lib/tractview/libframework.so lib/tractview/libdraftsrc.so lib/tractview/liblinktab.so \
    lib/tractview/libkovasrc80.so lib/tractview/libkovasrc302.so \
    share/tractview/tractview.qop share/tractview/aurelith.db share/tractview/data/pages \
    share/man/man1/tractview.1.gz share/man/man1/dsinfo.1.gz \
    share/applications/tractview.desktop share/icons/hicolor/scalable/apps/tractview.svg \
    share/mime/packages/tractview.xml; do
    [ -e "$prefix/$file" ] || fail "the installed tree has no $file"
done

# Every program and library finds its libraries, none of them in the build.
for binary in "$prefix"/bin/* "$prefix"/lib/tractview/*.so; do
    if readelf -d "$binary" | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
        fail "$(basename "$binary") searches the build folder: $(readelf -d "$binary" | grep -E 'RPATH|RUNPATH')"
    fi
    ldd "$binary" > "$work/ldd.txt" 2>&1
    if grep -q 'not found' "$work/ldd.txt" || grep -qF "$build" "$work/ldd.txt"; then
        fail "$(basename "$binary") does not find its libraries in the installed tree:"
        grep -e 'not found' -e "$build" "$work/ldd.txt"
    fi
done

# Every installed program follows the usual conventions and has its manual page.
for path in "$prefix"/bin/*; do
    program=$(basename "$path")
    [ -e "$prefix/share/man/man1/$program.1.gz" ] || fail "$program has no manual page"
    version=$(installed "$prefix/bin/$program" --version) || fail "$program --version"
    [[ "$version" =~ ^$program\ [0-9]+\.[0-9]+ ]] || fail "$program --version says: $version"
    help=$(installed "$prefix/bin/$program" --help) || fail "$program --help"
    [[ "$help" == usage:\ $program* ]] || fail "$program --help says: ${help:0:80}"
done

# The sample project from the installed tree draws the picture the build draws.
installed "$build_tractview" --program-dir "$sample" --export "$work/build.png" --size 640x400 \
    > "$work/build-export.log" 2>&1 || { cat "$work/build-export.log"; fail "the build's tractview --export"; }
installed "$prefix/bin/tractview" --export "$work/installed.png" --size 640x400 \
    > "$work/export.log" 2>&1 || { cat "$work/export.log"; fail "the installed tractview --export"; }
[ -s "$work/build.png" ] || fail "the build's tractview wrote no picture"
cmp -s "$work/build.png" "$work/installed.png" ||
    fail "the installed sample's picture differs from the build's"

# A project file named on the command line is opened from its own folder.
cp -r "$prefix/share/tractview" "$work/project"
mv "$work/project/tractview.qop" "$work/project/sample.qop"
installed "$prefix/bin/tractview" "$work/project/sample.qop" --export "$work/named.png" \
    --size 640x400 > "$work/named.log" 2>&1 || { cat "$work/named.log"; fail "tractview FILE.qop --export"; }
cmp -s "$work/build.png" "$work/named.png" || fail "tractview FILE.qop drew another picture"

# dsinfo registers the installed CAD plug-in in a registry of its own, finds it
# in the installed library folder and reads a drawing through it.
mkdir -p "$work/drawings"
printf '%s\n' 0 SECTION 2 ENTITIES \
    0 LINE 8 ROADS 10 0.0 20 0.0 30 0.0 11 10.0 21 5.0 31 0.0 \
    0 LINE 8 ROADS 10 10.0 20 5.0 30 0.0 11 20.0 21 5.0 31 0.0 \
    0 ENDSEC 0 EOF > "$work/drawings/roads.dxf"
installed "$prefix/bin/dsinfo" register "$prefix/lib/tractview/libdraftsrc.so" \
    > "$work/register.txt" 2>&1 || { cat "$work/register.txt"; fail "dsinfo register"; }
installed "$prefix/bin/dsinfo" plugins > "$work/plugins.txt" 2>&1 || fail "dsinfo plugins"
grep -F "Cad" "$work/plugins.txt" | grep -qF "$prefix/lib/tractview/libdraftsrc.so" ||
    { cat "$work/plugins.txt"; fail "dsinfo plugins does not list the installed CAD plug-in"; }
installed "$prefix/bin/dsinfo" info --type Cad --database "[CADLine]$work/drawings" \
    > "$work/info.txt" 2>&1 || { cat "$work/info.txt"; fail "dsinfo info"; }
grep -q '"roads.dxf": feature table, 2 records' "$work/info.txt" ||
    { cat "$work/info.txt"; fail "dsinfo info does not list the drawing's two lines"; }
installed "$prefix/bin/dsinfo" dump --type Cad --database "[CADLine]$work/drawings" \
    --table roads.dxf --format csv > "$work/dump.csv" 2>&1 || { cat "$work/dump.csv"; fail "dsinfo dump"; }
[ "$(grep -c ROADS "$work/dump.csv")" -eq 2 ] ||
    { cat "$work/dump.csv"; fail "dsinfo dump does not write the drawing's two lines"; }

# The manual pages format without complaints.
if command -v groff > /dev/null; then
    for page in "$prefix"/share/man/man1/*.1.gz; do
        errors=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
        [ -z "$errors" ] || fail "$(basename "$page"): $errors"
    done
fi

exit $status
