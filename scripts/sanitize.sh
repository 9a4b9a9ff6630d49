#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers, each in a build of its own:
#   asan  the whole test suite but the tests of the built formats, under AddressSanitizer
#         (with LeakSanitizer) and UndefinedBehaviorSanitizer, in build-asan/;
#   tsan  the host-like threaded tests and the convolver's threaded tests under
#         ThreadSanitizer, in build-tsan/.
# Usage: scripts/sanitize.sh [asan] [tsan]   (both when none is given)
# Any report fails the run. Reports inside JUCE or system libraries that are not
# ours to fix are suppressed, each with its reason, in tests/sanitizers/*.supp.
set -euo pipefail
cd "$(dirname "$0")/.."

root=$PWD
jobs=${ONDRAVELL_JOBS:-$(nproc)}
builds=("$@")
[ "${#builds[@]}" -gt 0 ] || builds=(asan tsan)

configure() {
    local build_dir=$1 sanitizers=$2
    # Only the shared code and the tests: the plug-in client code needs one format to
    # compile, and Standalone is the cheapest; the tests that load the built formats
    # and the tools stay out.
    cmake -S . -B "$build_dir" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
        -DONDRAVELL_SANITIZERS="$sanitizers" \
        -DONDRAVELL_FORMATS=Standalone \
        -DONDRAVELL_BUILD_TESTS=ON \
        -DONDRAVELL_BUILD_HOST_TESTS=OFF \
        -DONDRAVELL_BUILD_TOOLS=OFF \
        -DONDRAVELL_BUILD_BENCHMARKS=OFF \
        > "$build_dir.configure.log" 2>&1 || { cat "$build_dir.configure.log"; exit 1; }
}

on_virtual_display() {
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizers/ubsan.supp"

for build in "${builds[@]}"; do
    case "$build" in
        asan)
            configure build-asan "address;undefined"
            # Every test program the build defines (a new one goes into this list).
            scripts/with-build-lock.sh cmake --build build-asan -j "$jobs" \
                --target OndravellTests ReliabilityTests ConvolverTests EditorWithoutWindowManagerTest

            echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test the build holds"
            ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1" \
            LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0" \
                on_virtual_display ctest --test-dir build-asan --output-on-failure --timeout 900
            ;;

        tsan)
            configure build-tsan "thread"
            scripts/with-build-lock.sh cmake --build build-tsan -j "$jobs" --target ReliabilityTests ConvolverTests

            export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp"

            echo "== ThreadSanitizer: host-like threaded tests"
            on_virtual_display build-tsan/tests/ReliabilityTests

            # Convolvers made and destroyed on several threads at once, on the
            # process-wide FFTW planner (FFTW itself is not instrumented: this sees
            # our side of it and FFTW's planner lock).
            echo "== ThreadSanitizer: convolvers made on several threads"
            build-tsan/tests/ConvolverTests --gtest_filter='ConvolverThreads.*'
            ;;

        *)
            echo "unknown sanitizer build '$build' (asan or tsan)" >&2
            exit 2
            ;;
    esac
done
