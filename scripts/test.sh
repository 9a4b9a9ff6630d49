#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite, stage
# by stage; each stage prints its name when it starts and its time when it ends, and
# a table of all of them closes the run.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_times=()

stage() {
    local name=$1; shift
    local start=$SECONDS
    echo
    echo "==== stage: $name"
    "$@"
    local took=$((SECONDS - start))
    echo "==== stage: $name done in ${took} s"
    stage_times+=("$(printf '%6d s  %s' "$took" "$name")")
}

run_unit_and_editor_tests() {
    local jobs=${ONDRAVELL_JOBS:-$(nproc)}
    # The editor tests open real windows: give them a virtual display. The tests run
    # side by side, but for the knob gesture tests, which move that display's one
    # pointer and so run alone, after the others. (Tests with an X server of their
    # own start it with xvfb-run -a, which takes the next free display if another
    # test took the one it chose.)
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir build --output-on-failure --timeout 900 --no-tests=error -j "$jobs" -E '^KnobGesture'
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir build --output-on-failure --timeout 900 --no-tests=error -R '^KnobGesture'
}

test_package() {
    scripts/package.sh
    tests/package/check-package.sh "$(ls -t build/ondravell_*_"$(dpkg --print-architecture)".deb | head -n 1)"
}

stage "dependencies" scripts/install-deps.sh
stage "build (Release: plug-in, tests, tools)" scripts/build.sh -DONDRAVELL_BUILD_TESTS=ON
stage "tests (ctest)" run_unit_and_editor_tests

# The built VST3, VST 2.4 and LV2 in a real DAW: Debian's Ardour, headless.
stage "DAW (Ardour 7)" scripts/daw-test.sh

# The Debian package: lintian, its files, and the host tests and Ardour on its plug-ins.
stage "package" test_package

# The same for 64-bit ARM: cross-compiled, its tests under qemu, its renders against
# this machine's, its package.
stage "arm64 (cross build, tests under qemu, package)" scripts/arm64.sh

# 64-bit Windows: its libraries from Debian's sources, cross-compiled with MinGW-w64, its
# tests and its installer under Wine, its renders against this machine's.
stage "windows (cross build, tests and installer under Wine, renders)" scripts/windows.sh

# The tests again under AddressSanitizer and UndefinedBehaviorSanitizer (one clang
# build, which also holds the fuzz targets), the threaded tests under ThreadSanitizer,
# then about a minute of fuzzing per target with a fixed seed, so the run is
# repeatable (scripts/fuzz.sh 3600 fuzzes for an hour).
stage "AddressSanitizer + UndefinedBehaviorSanitizer" scripts/sanitize.sh asan
stage "ThreadSanitizer" scripts/sanitize.sh tsan
stage "fuzzing" scripts/fuzz.sh --ci

echo
echo "==== all stages passed in ${SECONDS} s"
printf '%s\n' "${stage_times[@]}"
