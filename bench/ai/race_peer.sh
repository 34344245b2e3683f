#!/bin/sh
# Race seconds simulated per second of wall time, side by side: our whole race (bench_ai:
# eight computer drivers, three laps of FrBistroDayRace, no window) and the peer, SuperTuxKart's
# profile mode (eight computer karts, three laps of lighthouse, no graphics). The peer is not a
# dependency of the game or of the tests: it runs only when asked with --with-peer, and is
# installed (Debian package supertuxkart) only when --install-peer is given too.
#   bench/ai/race_peer.sh [--with-peer [--install-peer]] [build folder, default build]
set -eu
WITH_PEER=0
INSTALL_PEER=0
BUILD=build
for ARG in "$@"; do
    case "$ARG" in
    --with-peer) WITH_PEER=1 ;;
    --install-peer) INSTALL_PEER=1 ;;
    *) BUILD="$ARG" ;;
    esac
done
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BENCH="$ROOT/$BUILD/bench/bench_ai"
if [ ! -x "$BENCH" ]; then
    echo "no $BENCH: build the bench_ai target first" >&2
    exit 1
fi
OURS=$(QUORVEL_MSGBOX=ignore "$BENCH" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>/dev/null |
    sed -n 's/.*_median .*race_seconds_per_second=\([0-9.]*\).*/\1/p')
echo "Quorvel: $OURS race seconds per wall second"
if [ "$WITH_PEER" -eq 0 ]; then
    echo "peer not run (--with-peer runs SuperTuxKart)"
    exit 0
fi
if ! command -v supertuxkart >/dev/null 2>&1; then
    if [ "$INSTALL_PEER" -eq 0 ]; then
        echo "supertuxkart is not installed (--install-peer installs it)" >&2
        exit 1
    fi
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get install -y supertuxkart
fi
LOG=$(mktemp)
START=$(date +%s.%N)
supertuxkart --no-graphics --profile-laps=3 --numkarts=8 --track=lighthouse >"$LOG" 2>&1 || true
END=$(date +%s.%N)
# The profile run's race time: the slowest kart's finishing time when the log gives it, else the
# race time measured on this machine when the peer was chosen (about 172 s).
RACE=$(grep -io 'time[^0-9]*[0-9][0-9.]*' "$LOG" | grep -o '[0-9][0-9.]*$' | sort -n | tail -1)
RACE=${RACE:-172}
rm -f "$LOG"
PEER=$(echo "$RACE / ($END - $START)" | bc -l)
printf 'SuperTuxKart: %.1f race seconds per wall second (race %s s)\n' "$PEER" "$RACE"
printf 'ratio Quorvel / SuperTuxKart: %.2f\n' "$(echo "$OURS / $PEER" | bc -l)"
