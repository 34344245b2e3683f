#!/usr/bin/env bash
# Sets up, builds and runs every test: once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then in the normal configuration.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh

JOBS=$(nproc)
# A message box no test named (QUORVEL_MSGBOX_EXPECT) ends the test as a failure.
export QUORVEL_MSGBOX=fail SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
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
        ctest --test-dir "$1" -j "$JOBS" --timeout 600 --output-on-failure
}

# Fuzz targets with libFuzzer (clang): each runs a bounded number of inputs from its seeds.
fuzz() {
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DQUORVEL_LIBFUZZER=ON -DQUORVEL_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address" > /dev/null
    local targets
    targets=$(ninja -C build-fuzz -t targets all | grep -o '^fuzz_[a-z0-9_]*' | sort -u)
    cmake --build build-fuzz -j "$JOBS" --target $targets
    ctest --test-dir build-fuzz -R '^fuzz_' -j "$JOBS" --timeout 600 --output-on-failure
}

configs=${QUORVEL_TEST_CONFIGS:-"fuzz asan normal"}
for c in $configs; do
    case $c in
        asan)
            configure_and_build build-asan -DQUORVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
            run_tests build-asan
            ;;
        fuzz)
            fuzz
            ;;
        normal)
            configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
            run_tests build
            ;;
    esac
done
