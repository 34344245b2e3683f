#!/bin/sh
# A playing frame, side by side: our game racing FrBistroDayRace (bench_graph's BM_RaceFrames:
# the player's car driven from the countdown's go, every frame of the game's loop timed over a
# number of race seconds) and the peer, SuperTuxKart's profile mode with graphics (eight
# computer karts on lighthouse for the same number of seconds; its average FPS). Both draw at
# 1280x720 on Mesa's llvmpipe, each under an Xvfb of its own. The peer is not a dependency of
# the game or of the tests: it runs only when asked with --with-peer, and is then installed
# (Debian package supertuxkart) when it is missing.
#   bench/graph/frame_peer.sh [--with-peer] [--runs N] [--seconds N] [--split] [build folder]
# Each side keeps a home folder of its own in <build>/bench/frame_peer (the peer caches its
# textures there, Mesa its compiled shaders) and runs once untimed while that folder is new.
# The peer's profile mode moves its race a fixed 1/120 s each frame (30 s: 4205 frames, its
# start included) and divides its frames by their wall time; ours runs, each frame, the 10 ms
# simulation steps the wall clock asks for. The timed runs
# alternate (ours, peer, ours, peer, ...) so that both see the same load. Printed: each run, the
# medians of the frame time (ms) and the ratio of the medians; with --split, then the split of
# our frame (bench_graph's parts from a fixed camera: whole frame, scene, scene with a mirror
# floor, shadows, overlays and HUD, empty frame), once.
set -eu
WITH_PEER=0
RUNS=3
SECONDS_RACED=30
SPLIT=0
BUILD=build
while [ $# -gt 0 ]; do
    case "$1" in
    --with-peer) WITH_PEER=1 ;;
    --runs) RUNS="$2"; shift ;;
    --seconds) SECONDS_RACED="$2"; shift ;;
    --split) SPLIT=1 ;;
    *) BUILD="$1" ;;
    esac
    shift
done
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
set -- bench_graph "$BUILD"
. "$ROOT/bench/program.sh"
. "$ROOT/bench/peer.sh"
KEEP="$ROOT/$BUILD/bench/frame_peer"
mkdir -p "$KEEP/ours" "$KEEP/peer"
# The peer's settings for a software renderer, as its graphics options would set them: its
# advanced pipeline (dynamic lights) computes a specular light probe at every level load, which
# llvmpipe had not finished after 40 minutes; with anisotropic filtering on, one rasterising
# thread held the first race frame for minutes. Its other settings are its defaults.
PEER_CONFIG="$KEEP/peer/.config/supertuxkart/config-0.10/config.xml"
if [ ! -f "$PEER_CONFIG" ]; then
    mkdir -p "$(dirname "$PEER_CONFIG")"
    cat >"$PEER_CONFIG" <<'END'
<?xml version="1.0"?>
<stkconfig version="8" >
    <Video enable_dynamic_lights="false" />
    <GFX anisotropic="0" light_scatter="false" />
</stkconfig>
END
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/tmp"
SCREEN="-screen 0 1280x720x24"

# One run of ours: "<ms a frame> <frames> <cpu ms a frame>" appended to $WORK/ours when $1 > 0.
run_ours() {
    # bench_graph builds its sample data under TMPDIR: a folder of this run's own.
    env HOME="$KEEP/ours" TMPDIR="$WORK/tmp" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
        QUORVEL_GRAPH_BENCH_RACE_SECONDS="$SECONDS_RACED" \
        xvfb-run -a -s "$SCREEN" "$BENCH" --benchmark_filter='^BM_RaceFrames' \
        --benchmark_format=json >"$WORK/ours.json" 2>"$WORK/ours.err" || true
    value() { sed -n "s/.*\"$1\": \([-0-9.e+]*\).*/\1/p" "$WORK/ours.json" | head -1; }
    FPS=$(value fps)
    if [ -z "$FPS" ]; then
        echo "our run gives no frame rate" >&2
        tail -20 "$WORK/ours.json" "$WORK/ours.err" >&2
        exit 1
    fi
    FRAMES=$(value frames)
    CPU=$(value cpu_ms_per_frame)
    MS=$(awk -v f="$FPS" 'BEGIN { printf "%.2f", 1000 / f }')
    [ "$1" -eq 0 ] || echo "$MS $FRAMES $CPU" >>"$WORK/ours"
    printf 'Quorvel       run %s: %6.2f ms a frame (%5.1f fps, %s frames in %s race s; %6.1f ms of cpu a frame)\n' \
        "$1" "$MS" "$FPS" "$(printf '%.0f' "$FRAMES")" "$SECONDS_RACED" "$CPU"
}

# One run of the peer: "<ms a frame> <frames>" appended to $WORK/peer when $1 > 0.
run_peer() {
    env HOME="$KEEP/peer" LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
        xvfb-run -a -s "$SCREEN" "$PEER_BIN" --screensize=1280x720 \
        --profile-time="$SECONDS_RACED" --numkarts=8 --track=lighthouse \
        >"$WORK/peer.log" 2>&1 || true
    # "profile: Number of frames: <n> time <s>, Average FPS: <fps>"
    LINE=$(grep -a 'Average FPS' "$WORK/peer.log" | tail -1)
    FPS=$(echo "$LINE" | sed -n 's/.*Average FPS: *\([0-9.]*\).*/\1/p')
    FRAMES=$(echo "$LINE" | sed -n 's/.*Number of frames: *\([0-9]*\).*/\1/p')
    TIME=$(echo "$LINE" | sed -n 's/.* time *\([0-9.]*\),.*/\1/p')
    if [ -z "$FPS" ]; then
        echo "the peer's log gives no frame rate" >&2
        tail -20 "$WORK/peer.log" >&2
        exit 1
    fi
    MS=$(awk -v f="$FPS" 'BEGIN { printf "%.2f", 1000 / f }')
    [ "$1" -eq 0 ] || echo "$MS $FRAMES" >>"$WORK/peer"
    printf 'SuperTuxKart  run %s: %6.2f ms a frame (%5.1f fps, %s frames in %s wall s)\n' \
        "$1" "$MS" "$FPS" "$FRAMES" "$TIME"
}

median() {
    cut -d' ' -f1 "$1" | sort -g | awk '{ a[NR] = $1 }
        END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
: >"$WORK/ours"
: >"$WORK/peer"
# Untimed first runs, once for a kept home: llvmpipe's shader cache, the peer's texture cache.
[ -f "$KEEP/ours/warm" ] || { run_ours 0 && touch "$KEEP/ours/warm"; }
[ "$WITH_PEER" -eq 0 ] || [ -f "$KEEP/peer/warm" ] || { run_peer 0 && touch "$KEEP/peer/warm"; }
I=1
while [ "$I" -le "$RUNS" ]; do
    run_ours "$I"
    [ "$WITH_PEER" -eq 0 ] || run_peer "$I"
    I=$((I + 1))
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
OURS=$(median "$WORK/ours")
printf 'Quorvel median:      %6.2f ms a frame\n' "$OURS"
if [ "$WITH_PEER" -eq 1 ]; then
    PEER=$(median "$WORK/peer")
    printf 'SuperTuxKart median: %6.2f ms a frame\n' "$PEER"
    printf 'ratio Quorvel / SuperTuxKart: %.2fx the frame time (below 1: ours is faster)\n' \
        "$(echo "$OURS / $PEER" | bc -l)"
else
    echo "peer not run (--with-peer runs SuperTuxKart)"
fi
if [ "$SPLIT" -eq 1 ]; then
    echo "the split of our frame (fixed camera above the level), load $(cut -d' ' -f1 /proc/loadavg):"
    env HOME="$KEEP/ours" TMPDIR="$WORK/tmp" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
        xvfb-run -a -s "$SCREEN" "$BENCH" --benchmark_filter='^BM_LevelFrame' 2>/dev/null |
        grep 'BM_LevelFrame'
fi
