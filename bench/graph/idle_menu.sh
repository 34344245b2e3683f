#!/bin/sh
# Processor time of the idle main menu, side by side: the game as it runs, and the same program
# drawing every frame (QUORVEL_PRESENT_EVERY_FRAME=1). Each side starts the program on the
# sample data under its own Xvfb at 1280x720, waits for the menu, then counts the process's
# processor ticks for 10 s; the sides alternate three times and the medians are printed.
#   bench/graph/idle_menu.sh [build folder, default build]
set -eu
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
GAME="$ROOT/$BUILD/gamepc/Quorvel"
DATA="$ROOT/$BUILD/tools/sampledata/quorvel_sampledata"
if [ ! -x "$GAME" ] || [ ! -x "$DATA" ]; then
    echo "no $GAME or $DATA: build the Quorvel and quorvel_sampledata targets first" >&2
    exit 1
fi
RUN=$(mktemp -d)
trap 'rm -rf "$RUN"' EXIT
(cd "$RUN" && "$DATA" "$RUN" > /dev/null)
mkdir -p "$RUN/home"
HZ=$(getconf CLK_TCK)
measure() { # $1: value of QUORVEL_PRESENT_EVERY_FRAME; prints percent of one core
    QUORVEL_PRESENT_EVERY_FRAME=$1 HOME="$RUN/home" xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
        cd "$0" || exit 1
        SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 "$1" > /dev/null 2>&1 &
        P=$!
        sleep 8
        T0=$(awk "{print \$14+\$15}" /proc/$P/stat)
        sleep 10
        T1=$(awk "{print \$14+\$15}" /proc/$P/stat)
        kill $P; wait $P 2> /dev/null || true
        echo $(( (T1 - T0) * 100 / (10 * $2) ))' "$RUN" "$GAME" "$HZ"
}
median() { tr ' ' '\n' | sort -n | sed -n 2p; }
SKIP=""
EVERY=""
for I in 1 2 3; do
    SKIP="$SKIP $(measure 0)"
    EVERY="$EVERY $(measure 1)"
done
S=$(echo $SKIP | median)
E=$(echo $EVERY | median)
echo "idle main menu, 1280x720: ${S}% of one core (every frame drawn: ${E}%; runs:$SKIP /$EVERY)"
