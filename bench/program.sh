# Sourced by the side-by-side scripts: sets BENCH to the benchmark program $1 of the build folder
# $2 (under the source root ROOT), or says it is not built and ends the script.
BENCH="$ROOT/$2/bench/$1"
if [ ! -x "$BENCH" ]; then
    echo "no $BENCH: build the $1 target first" >&2
    exit 1
fi
