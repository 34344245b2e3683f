#!/usr/bin/env bash
# Sets up, builds the game and its sample data, then runs Quorvel from run/.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh

# The same settings as test.sh's normal build, so the two share one build folder; only the
# program and the data builder are built here (test.sh builds the tests and benchmarks).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_WERROR=ON > /dev/null
cmake --build build -j "$(nproc)" --target Quorvel quorvel_sampledata

mkdir -p run
if [ -x build/tools/sampledata/quorvel_sampledata ]; then
    build/tools/sampledata/quorvel_sampledata run
fi

if [ ! -x build/gamepc/Quorvel ]; then
    echo "run.sh: everything is built, but the program entry does not exist yet: nothing to run."
    exit 0
fi
cd run
exec ../build/gamepc/Quorvel "$@"
