#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers, each in a build of its own
# (scripts/sanitized-build.sh):
#   asan  every test program but those of the built formats (the renderer's with it), under AddressSanitizer
#         (with LeakSanitizer) and UndefinedBehaviorSanitizer, in build-asan/ (clang;
#         scripts/fuzz.sh builds its fuzz targets in the same tree);
#   tsan  the threaded tests (host-like threads, many instances, convolvers made on
#         several threads) under ThreadSanitizer, in build-tsan/.
# Usage: scripts/sanitize.sh [asan] [tsan]   (both when none is given)
# Any report fails the run. Reports inside JUCE or system libraries that are not
# ours to fix are suppressed, each with its reason, in tests/sanitizers/*.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitized-build.sh

jobs=${ONDRAVELL_JOBS:-$(nproc)}
builds=("$@")
[ "${#builds[@]}" -gt 0 ] || builds=(asan tsan)

sanitizer_environment "$PWD"

on_virtual_display() {
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}

for build in "${builds[@]}"; do
    configure_sanitized_build "$build"
    build_dir=$(sanitized_build_dir "$build")

    case "$build" in
        asan)
            # Every test program the build defines (tests/CMakeLists.txt lists them).
            scripts/with-build-lock.sh cmake --build "$build_dir" -j "$jobs" --target OndravellTestPrograms

            echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test the build holds"
            # Side by side: this tree has no test that moves the shared display's pointer.
            on_virtual_display ctest --test-dir "$build_dir" --output-on-failure --timeout 900 --no-tests=error -j "$jobs"
            ;;

        tsan)
            scripts/with-build-lock.sh cmake --build "$build_dir" -j "$jobs" --target OndravellThreadTests

            # FFTW itself is not instrumented: for the convolvers this sees our side of
            # it and FFTW's planner lock.
            echo "== ThreadSanitizer: the threaded tests"
            on_virtual_display "$build_dir/tests/OndravellThreadTests"
            ;;
    esac
done
