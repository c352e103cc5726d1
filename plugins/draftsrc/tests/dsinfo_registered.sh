# Sourced by the dsinfo test scripts once $dsinfo and $plugin are set: the leak
# checker's known reports from system libraries (as scripts/test has them), a
# work folder $work removed on exit, and a registry of its own in it where the
# plug-in is registered. Exits 1 when the plug-in does not register.

: "${LSAN_OPTIONS:=suppressions=$(dirname "${BASH_SOURCE[0]}")/../../../scripts/lsan.supp:print_suppressions=0}"
export LSAN_OPTIONS

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TRACTVIEW_REGISTRY_DIR=$work/registry
mkdir -p "$TRACTVIEW_REGISTRY_DIR"
if ! "$dsinfo" register "$plugin" > "$work/register.txt" 2>&1; then
    cat "$work/register.txt"
    echo "FAIL: dsinfo cannot register $plugin"
    exit 1
fi
