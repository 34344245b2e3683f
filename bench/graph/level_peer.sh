#!/bin/sh
# A level's frame on two data sets, side by side: bench_graph's BM_LevelFrame parts (the level
# FrBistroDayRace seen from above its middle: whole frame, scene, caster shadows, HUD, empty
# frame) timed by the same program on today's sample data and on the data of another builder,
# the peer (the builder from before the universes were made places, commit ea7aac8^, built apart:
#   git worktree add ../old ea7aac8^ && cmake -S ../old -B ../old/build -G Ninja &&
#   cmake --build ../old/build --target quorvel_sampledata).
#   bench/graph/level_peer.sh --old <old builder> [--rounds N] [--parts a,b] [build folder]
# The rounds alternate (today, peer, today, peer, ...) so that both see the same load. llvmpipe
# draws in the program's own thread (LP_NUM_THREADS=0), so the thread's processor time, which
# google-benchmark reports as its cpu time, is the whole of the drawing and follows the load far
# less than the wall time. QUORVEL_GRAPH_BENCH_HIDE and _LIST pass through to both sides.
# Printed: each round's processor times, then for each part both sides' medians (processor
# time, then wall time) and their ratio (today / peer; below 1: today's data is cheaper).
set -eu
ROUNDS=5
OLD=${QUORVEL_GRAPH_BENCH_BUILDER:-}
PARTS=whole_frame,scene_and_reflections,caster_shadows,overlays_and_hud,empty_frame
BUILD=build
while [ $# -gt 0 ]; do
    case "$1" in
    --old) OLD="$2"; shift ;;
    --rounds) ROUNDS="$2"; shift ;;
    --parts) PARTS="$2"; shift ;;
    *) BUILD="$1" ;;
    esac
    shift
done
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
set -- bench_graph "$BUILD"
. "$ROOT/bench/program.sh"
if [ -z "$OLD" ] || [ ! -x "$OLD" ]; then
    echo "name the peer's data builder with --old <path> (or QUORVEL_GRAPH_BENCH_BUILDER)" >&2
    exit 1
fi
OLD=$(cd "$(dirname "$OLD")" && pwd)/$(basename "$OLD")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FILTER="^BM_LevelFrame/($(echo "$PARTS" | tr ',' '|'))/"

# One run of a side ("today" or "peer"): "<round> <part> <cpu ms> <wall ms>" lines appended to
# $WORK/<side>.
run_side() {
    SIDE=$1
    mkdir -p "$WORK/$SIDE.tmp" "$WORK/$SIDE.home"
    set -- env HOME="$WORK/$SIDE.home" TMPDIR="$WORK/$SIDE.tmp" SDL_AUDIODRIVER=dummy \
        LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=0
    [ "$SIDE" = today ] || set -- "$@" QUORVEL_GRAPH_BENCH_BUILDER="$OLD"
    env -u QUORVEL_GRAPH_BENCH_BUILDER "$@" xvfb-run -a -s "-screen 0 1280x720x24" "$BENCH" \
        --benchmark_filter="$FILTER" --benchmark_format=json >"$WORK/run.json" 2>"$WORK/run.err" ||
        true
    # "name": "BM_LevelFrame/<part>/real_time", then its "real_time" and "cpu_time" (ms).
    awk -v r="$ROUND" '
        /"name":/ { n = $2; gsub(/[",]/, "", n); sub(/^BM_LevelFrame\//, "", n); sub(/\/real_time$/, "", n) }
        /"error_occurred": true/ { bad[n] = 1 }
        /"real_time":/ { w = $2; gsub(/,/, "", w); wall[n] = w }
        /"cpu_time":/ { c = $2; gsub(/,/, "", c); cpu[n] = c; order[++k] = n }
        END { for (i = 1; i <= k; ++i) if (!bad[order[i]]) printf "%s %s %s %s\n", r, order[i], cpu[order[i]], wall[order[i]] }
    ' "$WORK/run.json" >"$WORK/this"
    if [ ! -s "$WORK/this" ]; then
        echo "the $SIDE run timed no part" >&2
        tail -20 "$WORK/run.json" "$WORK/run.err" >&2
        exit 1
    fi
    cat "$WORK/this" >>"$WORK/$SIDE"
    printf '%-5s round %s:' "$SIDE" "$ROUND"
    awk '{ printf " %s %.1f", $2, $3 }' "$WORK/this"
    echo " (ms of processor time)"
}

# The median of column $3 of a side's lines for part $2.
median() {
    awk -v p="$2" -v c="$3" '$2 == p { print $c }' "$WORK/$1" | sort -g | awk '{ a[NR] = $1 }
        END { if (NR == 0) print "nan"; else if (NR % 2) print a[(NR + 1) / 2];
              else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors; $ROUNDS rounds"
: >"$WORK/today"
: >"$WORK/peer"
ROUND=1
while [ "$ROUND" -le "$ROUNDS" ]; do
    run_side today
    run_side peer
    ROUND=$((ROUND + 1))
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %12s %12s %7s   %12s %12s %7s\n' part "today cpu" "peer cpu" ratio "today wall" \
    "peer wall" ratio
for PART in $(echo "$PARTS" | tr ',' ' '); do
    TC=$(median today "$PART" 3)
    PC=$(median peer "$PART" 3)
    TW=$(median today "$PART" 4)
    PW=$(median peer "$PART" 4)
    awk -v p="$PART" -v tc="$TC" -v pc="$PC" -v tw="$TW" -v pw="$PW" 'BEGIN {
        printf "%-22s %9.2f ms %9.2f ms %6.2fx   %9.2f ms %9.2f ms %6.2fx\n", p, tc, pc,
            (pc > 0 ? tc / pc : 0), tw, pw, (pw > 0 ? tw / pw : 0) }'
done
# The whole frame's ratio round by round: how far the load moves it.
awk -v n="$ROUNDS" '$2 == "whole_frame" { if (FILENAME ~ /peer$/) p[$1] = $3; else t[$1] = $3 }
     END { printf "whole frame, processor time, round by round:"
           for (r = 1; r <= n; ++r) if (p[r] > 0) printf " %.2fx", t[r] / p[r]; print "" }' \
    "$WORK/today" "$WORK/peer"
