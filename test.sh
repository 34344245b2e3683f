#!/usr/bin/env bash
# Sets up, builds and runs every test: once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then in the normal configuration.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh

JOBS=$(nproc)
export QUORVEL_MSGBOX=ignore SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

configure_and_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DQUORVEL_WERROR=ON "$@" > /dev/null
    cmake --build "$dir" -j "$JOBS"
}

run_tests() {
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir "$1" -j "$JOBS" --timeout 300 --output-on-failure
}

configs=${QUORVEL_TEST_CONFIGS:-"asan normal"}
for c in $configs; do
    case $c in
        asan)
            configure_and_build build-asan -DQUORVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
            run_tests build-asan
            ;;
        normal)
            configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
            run_tests build
            ;;
    esac
done
