#!/usr/bin/env bash
# The build for 64-bit ARM Linux and its checks, on this (x86-64) machine:
#   - every format and ondravell-render cross-compiled for aarch64 in build-arm64/
#     (the arm64 preset: cmake/toolchains/aarch64-linux-gnu.cmake);
#   - its tests run under qemu-aarch64: the unit tests (parameters, state, the chain,
#     the reverb against its reference, the LV2 wrapper, the editor), the convolver's
#     and the plain kernels' tests, the built CLAP loaded by dlopen, and the
#     renderer's but its high-rate matrix;
#   - the arm64 renderer against this machine's on the demo loop (--seed 1), sample by
#     sample: the largest difference is printed and must stay below 1e-5 of full scale;
#   - build-arm64/ondravell_<version>_arm64.deb, made and checked as the amd64 one is,
#     but for the host tests, which need this machine's hosts.
#
#   scripts/arm64.sh [X86_BUILD_DIR]     (default build/, whose ondravell-render it compares with)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-arm64
x86_build=${1:-build}
jobs=${ONDRAVELL_JOBS:-$(nproc)}

scripts/install-deps.sh
cmake --preset arm64 > "$build_dir.configure.log" 2>&1 || { cat "$build_dir.configure.log"; exit 1; }
scripts/with-build-lock.sh cmake --build "$build_dir" -j "$jobs"

# All but the high-rate matrix (every preset at 88.2 to 192 kHz against its base rate):
# the rule it checks is the same arithmetic on every architecture, the x86-64 run holds
# it, and under emulation it alone would take longer than all the others together.
echo "== under qemu-aarch64: the tests of the arm64 build"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build_dir" --output-on-failure --timeout 900 --no-tests=error -j "$jobs" \
          --exclude-regex '^SampleRates\.'

echo "== the arm64 renderer against the x86-64 one on the demo loop"
work=$(mktemp -d "${TMPDIR:-/tmp}/ondravell-arm64.XXXXXX")
python3 tools/demo/make_drum_loop.py "$work/input.wav" > /dev/null
largest=0

for settings in "" "--set WET=0.5 --set RELEASE=250 --set ROOM_SIZE=0.4 --set MIX=0.3"; do
    # shellcheck disable=SC2086 # the settings are words
    "$x86_build/tools/render/ondravell-render" --quiet --seed 1 --bits 32f $settings "$work/input.wav" "$work/x86.wav"
    # shellcheck disable=SC2086
    qemu-aarch64-static "$build_dir/tools/render/ondravell-render" --quiet --seed 1 --bits 32f $settings \
        "$work/input.wav" "$work/arm64.wav"

    difference=$(python3 scripts/largest-difference.py "$work/x86.wav" "$work/arm64.wav")
    echo "settings '${settings:-defaults}': largest difference $difference of full scale"
    largest=$(awk -v a="$largest" -v b="$difference" 'BEGIN { print (b > a ? b : a) }')
done

rm -rf "$work"

if ! awk -v d="$largest" 'BEGIN { exit !(d < 1e-5) }'; then
    echo "arm64: the renders differ by $largest, more than 1e-5 of full scale"
    exit 1
fi

echo "== the arm64 package"
package=$(ONDRAVELL_BUILD_DIR=$build_dir scripts/package.sh | tail -n 1)
tests/package/check-package.sh "$package" "$build_dir"
