#!/usr/bin/env bash
# The real program's resident set over a long solo session: runs `-solo:FrBistroDayRace -launch`
# under its own Xvfb with a fresh per-user folder, restarts the race through the pause menu
# (Escape, Down, Return) every RESTART seconds, and samples every 10 s the whole resident set, the
# main heap's, and the replay recording's (the anonymous mapping that holds the 53,477,376 bytes
# the replay manager reserves when a race starts recording). At the end it prints the least-squares
# slopes of each, over the whole run after its first minute and over its last five minutes.
# Needs xvfb-run, xdotool and python3; run from anywhere.
#
#   tools/rsswatch.sh [options]
#     -m MINUTES   length of the run (default 15)
#     -r SECONDS   seconds between restarts, 0 for none (default 90)
#     -n           no replay recording (the gameplay option "EnableReplay" set to 0)
#     -b FOLDER    build folder holding gamepc/Quorvel and run/Data (default build)
#     -o FILE      the samples, one line each: seconds, then KiB of the resident set, the heap,
#                  the replay recording and the rest (default <build>/rsswatch.txt)
#     -e NAME=VAL  an environment setting for the program (repeatable), for example
#                  -e GALLIUM_DRIVER=softpipe or -e SDL_AUDIODRIVER=disk
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
MINUTES=15
RESTART=90
REPLAY=1
BUILD=build
OUT=""
EXTRA=()
while getopts "m:r:nb:o:e:" opt; do
    case $opt in
    m) MINUTES=$OPTARG ;;
    r) RESTART=$OPTARG ;;
    n) REPLAY=0 ;;
    b) BUILD=$OPTARG ;;
    o) OUT=$OPTARG ;;
    e) EXTRA+=("$OPTARG") ;;
    *) sed -n '2,19p' "$0" >&2; exit 2 ;;
    esac
done
case $BUILD in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
OUT=${OUT:-$BUILD/rsswatch.txt}
case $OUT in /*) ;; *) OUT="$PWD/$OUT" ;; esac

if [ -z "${RSSWATCH_DISPLAY_READY:-}" ]; then
    export RSSWATCH_DISPLAY_READY=1
    exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi

PROGRAM="$BUILD/gamepc/Quorvel"
[ -x "$PROGRAM" ] || { echo "rsswatch: $PROGRAM is not built" >&2; exit 1; }
[ -d "$BUILD/run/Data" ] || { echo "rsswatch: $BUILD/run/Data is missing (build the sample data)" >&2; exit 1; }

# Never the person's own folder: the program saves its profile and options there.
HOME=$(mktemp -d)
export HOME
trap 'rm -rf "$HOME"' EXIT
if [ "$REPLAY" = 0 ]; then
    # The gameplay options live in the remote storage's "Profiles.ini".
    REMOTE="$HOME/.local/share/Nimbrost/Quorvel/Save/Remote"
    mkdir -p "$REMOTE"
    printf '[Gameplay]\nEnableReplay=0\n' > "$REMOTE/Profiles.ini"
fi

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} LIBGL_ALWAYS_SOFTWARE=1 QUORVEL_MSGBOX=fail
(cd "$BUILD/run" && exec env "${EXTRA[@]}" "$PROGRAM" -solo:FrBistroDayRace -launch \
    > "$OUT.log" 2>&1) &
GAME=$!
# The program is the subshell's exec'd child: follow the real process.
sleep 1
PID=$(pgrep -P "$GAME" -x Quorvel || echo "$GAME")
[ -d "/proc/$PID" ] || PID=$GAME

# KiB resident: total, [heap], the replay reservation, the rest.
sample() {
    python3 - "$PID" << 'EOF'
import re, sys
total = heap = replay = 0
size = 0
name = ""
with open(f"/proc/{sys.argv[1]}/smaps") as f:
    for line in f:
        m = re.match(r"^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$", line)
        if m:
            size = int(m.group(2), 16) - int(m.group(1), 16)
            name = m.group(3)
        elif line.startswith("Rss:"):
            kib = int(line.split()[1])
            total += kib
            if name == "[heap]":
                heap += kib
            # The program's one anonymous block of that size; the kernel may merge it with a
            # neighbouring mapping of the same rights (a thread's stack), so no upper bound.
            elif name == "" and size >= 53477376:
                replay += kib
print(total, heap, replay, total - heap - replay)
EOF
}

keys() {
    local window
    window=$(xdotool search --pid "$PID" 2> /dev/null | head -n 1 || true)
    [ -n "$window" ] && xdotool windowfocus "$window" 2> /dev/null || true
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.5
    done
}

: > "$OUT"
echo "rsswatch: $MINUTES min, restart every ${RESTART} s, replay $([ $REPLAY = 1 ] && echo on || echo off)," \
     "pid $PID, samples in $OUT"
START=$(date +%s)
NEXT_RESTART=$((START + RESTART))
END=$((START + MINUTES * 60))
TICK=$START
while kill -0 "$PID" 2> /dev/null && [ "$TICK" -le "$END" ]; do
    echo "$((TICK - START)) $(sample)" | tee -a "$OUT"
    if [ "$RESTART" -gt 0 ] && [ "$TICK" -ge "$NEXT_RESTART" ]; then
        keys Escape Down Return
        NEXT_RESTART=$((TICK + RESTART))
    fi
    TICK=$((TICK + 10))
    WAIT=$((TICK - $(date +%s)))
    [ "$WAIT" -le 0 ] || sleep "$WAIT"
done
if ! kill -0 "$PID" 2> /dev/null; then
    echo "rsswatch: the program ended early; see $OUT.log" >&2
fi
kill "$PID" 2> /dev/null || true
wait "$GAME" 2> /dev/null || true

python3 - "$OUT" << 'EOF'
import sys
rows = [list(map(int, l.split())) for l in open(sys.argv[1]) if l.strip()]
def slope(sel, col):
    if len(sel) < 3:
        return float("nan")
    xs = [r[0] / 60 for r in sel]; ys = [r[col] / 1024 for r in sel]
    mx = sum(xs) / len(xs); my = sum(ys) / len(ys)
    den = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / den if den else float("nan")
whole = [r for r in rows if r[0] >= 60]
last = [r for r in rows if r[0] >= rows[-1][0] - 300] if rows else []
if not rows:
    sys.exit(0)
at = lambda t: min(rows, key=lambda r: abs(r[0] - t))
first = at(60)
print(f"rsswatch: {rows[-1][0]} s sampled; MiB, and MiB per minute (least squares)")
print("                     at 1 min     at end        max   slope after 1 min   last 5 min")
for col, name in ((1, "resident set"), (2, "main heap"), (3, "replay recording"), (4, "the rest")):
    print(f"  {name:<16} {first[col] / 1024:10.1f} {rows[-1][col] / 1024:10.1f} "
          f"{max(r[col] for r in rows) / 1024:10.1f} {slope(whole, col):+19.2f} {slope(last, col):+12.2f}")
EOF
