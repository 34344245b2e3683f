#!/bin/sh
# Every measurement against a peer, one after the other in one run, so that the figures in docs/performance.md
# share one machine state: the whole race (bench/ai/race_peer.sh against SuperTuxKart's profile
# mode), the playing frame (bench/graph/frame_peer.sh, with its split), the idle main menu
# (bench/graph/idle_menu.sh: the same program drawing every frame beside it), physics against
# Bullet (bench_libode) and transport against ENet (bench_libnet2). Each part prints its own
# output; a summary of the ratios against their targets follows, with the load before and after.
#   bench/peers.sh [build folder, default build]
# The peer game is installed (Debian package supertuxkart) when it is missing.
set -eu
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
LOAD_BEFORE=$(cut -d' ' -f1-3 /proc/loadavg)
echo "== load before: $LOAD_BEFORE, $(nproc) processors; main at $(git rev-parse --short HEAD 2>/dev/null || echo '?')"

echo "== whole race: bench/ai/race_peer.sh --with-peer"
bench/ai/race_peer.sh --with-peer "$BUILD" | tee "$OUT/race"
echo "== playing frame: bench/graph/frame_peer.sh --with-peer --split"
bench/graph/frame_peer.sh --with-peer --split "$BUILD" | tee "$OUT/frame"
echo "== idle main menu: bench/graph/idle_menu.sh"
bench/graph/idle_menu.sh "$BUILD" | tee "$OUT/idle"

# Google benchmark's JSON: the real time of each "<name>_median" row, in its own unit (both sides
# of a pair share theirs).
medians() { # $1: benchmark program, $2: filter, $3: repetitions, $4: output file
    "$ROOT/$BUILD/bench/$1" --benchmark_filter="$2" --benchmark_repetitions="$3" \
        --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
        --benchmark_out="$4.json" --benchmark_out_format=json
    awk '/"name":/ { n = $2; gsub(/[",]/, "", n) }
         /"real_time":/ { t = $2; gsub(/,/, "", t);
                          if (sub(/_median$/, "", n)) print n, t }' "$4.json" >"$4"
}
time_of() { awk -v n="$2" '$1 == n { print $2 }' "$1"; }
echo "== physics against Bullet: bench_libode, three repetitions interleaved"
medians bench_libode 'Bullet|Ode' 3 "$OUT/physics"
echo "== transport against ENet: bench_libnet2, fifteen repetitions interleaved"
medians bench_libnet2 'Enet|Transport' 15 "$OUT/transport"
LOAD_AFTER=$(cut -d' ' -f1-3 /proc/loadavg)

echo
echo "== summary (load before $LOAD_BEFORE, after $LOAD_AFTER)"
awk '/^ratio Quorvel/ { print "whole race: " $0 "   (target: at least 2x)" }' "$OUT/race"
awk '/^ratio Quorvel/ { print "playing frame: " $0 "   (target: at most 1.0x)" }' "$OUT/frame"
awk '/^idle main menu/ { print $0 "   (target: at most 25%)" }' "$OUT/idle"
for SCENE in BoxPile SphereBowl CarOnTrack RayBatch; do
    OURS=$(grep "^BM_Ode$SCENE" "$OUT/physics" | awk '{ print $2 }')
    PEER=$(grep "^BM_Bullet$SCENE" "$OUT/physics" | awk '{ print $2 }')
    awk -v s="$SCENE" -v o="$OURS" -v p="$PEER" 'BEGIN {
        printf "physics %-10s ours %.4g, Bullet %.4g: %.2fx Bullet'"'"'s time   (target: at most 0.8x)\n",
               s, o, p, o / p }'
done
for SIZE in 100 1000; do
    OURS=$(time_of "$OUT/transport" "BM_TransportReliableThroughput/$SIZE/real_time")
    PEER=$(time_of "$OUT/transport" "BM_EnetReliableThroughput/$SIZE/real_time")
    awk -v s="$SIZE" -v o="$OURS" -v p="$PEER" 'BEGIN {
        printf "transport, reliable messages at %s B: %.2fx ENet'"'"'s messages a second   (target: at least 1.0x)\n",
               s, p / o }'
    OURS=$(time_of "$OUT/transport" "BM_TransportReliableRoundTrip/$SIZE/real_time")
    PEER=$(time_of "$OUT/transport" "BM_EnetReliableRoundTrip/$SIZE/real_time")
    awk -v s="$SIZE" -v o="$OURS" -v p="$PEER" 'BEGIN {
        printf "transport, round trip at %s B: %.2fx ENet'"'"'s time\n", s, o / p }'
done
