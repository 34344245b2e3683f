#!/bin/sh
# Race seconds simulated per second of wall time, side by side: our whole race (bench_ai:
# eight computer drivers, three laps of FrBistroDayRace, no window) and the peer, SuperTuxKart's
# profile mode (eight computer karts, three laps of lighthouse, no graphics). The peer is not a
# dependency of the game or of the tests: it runs only when asked with --with-peer, and is then
# installed (Debian package supertuxkart) when it is missing.
#   bench/ai/race_peer.sh [--with-peer] [--runs N] [--before FOLDER] [build folder, default build]
# --before also runs the bench_ai of another build folder (a build of the code before a change)
# in the same rounds, so that a change is measured under the same load as the peer.
# Each side is one whole process per run, timed from its start to its end (level load and
# start-up included); with the peer the runs alternate (ours, peer, ours, peer, ...) so that both
# see the same load. Printed: each run, the medians of race seconds per wall second and per
# second of processor time (user + system), and the ratios of the medians.
set -eu
WITH_PEER=0
RUNS=3
BUILD=build
BEFORE=""
while [ $# -gt 0 ]; do
    case "$1" in
    --with-peer) WITH_PEER=1 ;;
    --runs) RUNS="$2"; shift ;;
    --before) BEFORE="$2"; shift ;;
    *) BUILD="$1" ;;
    esac
    shift
done
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
# A build folder is taken from the worktree's root unless its path is absolute.
folder() {
    case "$1" in
    /*) echo "$1" ;;
    *) echo "$ROOT/$1" ;;
    esac
}
BENCH="$(folder "$BUILD")/bench/bench_ai"
if [ ! -x "$BENCH" ]; then
    echo "no $BENCH: build the bench_ai target first" >&2
    exit 1
fi
BEFORE_BENCH=""
if [ -n "$BEFORE" ]; then
    BEFORE_BENCH="$(folder "$BEFORE")/bench/bench_ai"
    if [ ! -x "$BEFORE_BENCH" ]; then
        echo "no $BEFORE_BENCH" >&2
        exit 1
    fi
fi
. "$ROOT/bench/peer.sh"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# The peer writes its configuration under HOME: a folder of its own, as ours has.
mkdir -p "$WORK/home"

# One timed process: "<wall> <user+system>" into $WORK/time.
timed() {
    /usr/bin/time -f '%e %U %S' -o "$WORK/time.raw" "$@"
    awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$WORK/time.raw" >"$WORK/time"
}

# One run of a bench_ai: "<race> <wall> <cpu>" appended to the given file.
run_bench() {
    timed env QUORVEL_MSGBOX=ignore "$1" --benchmark_filter='^BM_EightDriversThreeLaps' \
        --benchmark_repetitions=1 >"$WORK/ours.log" 2>/dev/null
    RACE=$(sed -n 's/.*race_seconds=\([0-9.]*\).*/\1/p' "$WORK/ours.log" | head -1)
    UNFINISHED=$(sed -n 's/.*unfinished_cars=\([0-9.]*\).*/\1/p' "$WORK/ours.log" | head -1)
    read -r WALL CPU <"$WORK/time"
    echo "$RACE $WALL $CPU" >>"$2"
    printf '%-13s run %d: race %6.1f s, wall %6.2f s, cpu %6.2f s: %6.1f per wall s, %6.1f per cpu s (unfinished cars %s)\n' \
        "$3" "$4" "$RACE" "$WALL" "$CPU" "$(echo "$RACE / $WALL" | bc -l)" \
        "$(echo "$RACE / $CPU" | bc -l)" "${UNFINISHED:-?}"
}

run_ours() {
    run_bench "$BENCH" "$WORK/ours" Quorvel "$1"
}

run_peer() {
    timed env HOME="$WORK/home" "$PEER_BIN" --no-graphics --profile-laps=3 --numkarts=8 \
        --track=lighthouse >"$WORK/peer.log" 2>&1 || true
    # The race's length: the slowest kart's finishing time ("profile: min .. max .. av ..").
    RACE=$(sed -n 's/.*profile: min [0-9.]* *max \([0-9.]*\).*/\1/p' "$WORK/peer.log" | head -1)
    if [ -z "$RACE" ]; then
        echo "the peer's log gives no race time" >&2
        tail -20 "$WORK/peer.log" >&2
        exit 1
    fi
    read -r WALL CPU <"$WORK/time"
    echo "$RACE $WALL $CPU" >>"$WORK/peer"
    printf 'SuperTuxKart  run %d: race %6.1f s, wall %6.2f s, cpu %6.2f s: %6.1f per wall s, %6.1f per cpu s\n' \
        "$1" "$RACE" "$WALL" "$CPU" "$(echo "$RACE / $WALL" | bc -l)" \
        "$(echo "$RACE / $CPU" | bc -l)"
}

# Median of column 1 / column N (2 wall, 3 cpu) over the runs of a side.
median() {
    awk -v c="$2" '{ print $1 / $c }' "$1" | sort -g | awk '{ a[NR] = $1 }
        END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
: >"$WORK/ours"
: >"$WORK/peer"
: >"$WORK/before"
I=1
while [ "$I" -le "$RUNS" ]; do
    [ -z "$BEFORE_BENCH" ] || run_bench "$BEFORE_BENCH" "$WORK/before" "Before" "$I"
    run_ours "$I"
    [ "$WITH_PEER" -eq 0 ] || run_peer "$I"
    I=$((I + 1))
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
OURS_WALL=$(median "$WORK/ours" 2)
OURS_CPU=$(median "$WORK/ours" 3)
printf 'Quorvel median:      %6.1f race s per wall s, %6.1f per cpu s\n' "$OURS_WALL" "$OURS_CPU"
if [ -n "$BEFORE_BENCH" ]; then
    BEFORE_WALL=$(median "$WORK/before" 2)
    BEFORE_CPU=$(median "$WORK/before" 3)
    printf 'Before median:       %6.1f race s per wall s, %6.1f per cpu s\n' "$BEFORE_WALL" "$BEFORE_CPU"
    printf 'ratio Quorvel / before: %.2fx per wall second, %.2fx per cpu second\n' \
        "$(echo "$OURS_WALL / $BEFORE_WALL" | bc -l)" "$(echo "$OURS_CPU / $BEFORE_CPU" | bc -l)"
fi
if [ "$WITH_PEER" -eq 0 ]; then
    echo "peer not run (--with-peer runs SuperTuxKart)"
    exit 0
fi
PEER_WALL=$(median "$WORK/peer" 2)
PEER_CPU=$(median "$WORK/peer" 3)
printf 'SuperTuxKart median: %6.1f race s per wall s, %6.1f per cpu s\n' "$PEER_WALL" "$PEER_CPU"
printf 'ratio Quorvel / SuperTuxKart: %.2fx per wall second, %.2fx per cpu second\n' \
    "$(echo "$OURS_WALL / $PEER_WALL" | bc -l)" "$(echo "$OURS_CPU / $PEER_CPU" | bc -l)"
if [ -n "$BEFORE_BENCH" ]; then
    printf 'ratio before / SuperTuxKart: %.2fx per wall second, %.2fx per cpu second\n' \
        "$(echo "$BEFORE_WALL / $PEER_WALL" | bc -l)" "$(echo "$BEFORE_CPU / $PEER_CPU" | bc -l)"
fi
