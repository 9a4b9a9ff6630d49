#!/usr/bin/env bash
# The build for 64-bit Windows and its checks, on this Debian machine:
#   - the static libraries it links, from Debian's own sources (scripts/windows-deps.sh);
#   - VST3, CLAP, VST 2.4, the standalone application and ondravell-render.exe cross-compiled
#     with MinGW-w64 in build-windows/ (the windows preset:
#     cmake/toolchains/x86_64-w64-mingw32.cmake);
#   - its tests under Wine, headless, in a Wine prefix of the build tree's own: the unit
#     tests (parameters, state, the chain, the processor, the editor), the convolver's,
#     the plain kernels' and the threaded ones, the renderer's (ondravell-render.exe run
#     as a program, names outside ASCII and a killed render included, and the high-rate
#     table, its drum loops made on this machine first), the built VST3, VST 2.4 and CLAP loaded as
#     Windows hosts load them, the check of the shipped binaries (only Windows' own DLLs
#     imported, stripped, the version resource), and the installer
#     (build-windows/Ondravell-<version>-win64-setup.exe) installed over an older
#     version, its plug-ins loaded where it put them, and uninstalled, in a fresh prefix;
#     and the scanned VST3 rendering the demo drums at 44.1, 48 and 96 kHz with the
#     rattle this machine's renderer adds (within 0.5 dB);
#   - ondravell-render.exe against this machine's renderer on the demo loop (--seed 1),
#     sample by sample: the defaults, a strong setting and three presets; the largest
#     difference is printed and must stay below 1e-5 of full scale. Then the error
#     messages of a missing input, of an unknown parameter and of a missing output
#     folder, word for word as the Linux renderer prints them.
#
#   scripts/windows.sh [LINUX_BUILD_DIR]     (default build/, whose ondravell-render it compares with)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-windows
linux_build=${1:-build}
jobs=${ONDRAVELL_JOBS:-$(nproc)}

scripts/install-deps.sh
deps=$(scripts/windows-deps.sh | tail -n 1)
cmake --preset windows -DONDRAVELL_WINDOWS_DEPS="$deps" \
      -DONDRAVELL_LINUX_RENDERER="$(cd "$linux_build" && pwd)/tools/render/ondravell-render" > "$build_dir.configure.log" 2>&1 \
    || { cat "$build_dir.configure.log"; exit 1; }
scripts/with-build-lock.sh cmake --build "$build_dir" -j "$jobs"

echo "== under Wine: the tests of the Windows build"
# The tests that open windows and drive them with the mouse share the one virtual screen
# and Wine's one pointer and focus: run side by side, one test's window takes another's
# clicks. They run one at a time after the rest.
window_tests='^(EditorWindow|AboutPanel|KnobFilmStrips|EditorArtwork|HostThreads|WindowsVst3Editor|WindowsVst2Editor)\.'
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build_dir" --output-on-failure --timeout 900 --no-tests=error -j "$jobs" -E "$window_tests"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build_dir" --output-on-failure --timeout 900 --no-tests=error -R "$window_tests"

echo "== the Windows renderer against the Linux one on the demo loop"
wine_render() {
    "cmake/toolchains/wine-emulator.sh" "$build_dir/tools/render/ondravell-render.exe" "$@"
}

work=$(mktemp -d "${TMPDIR:-/tmp}/ondravell-windows.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 tools/demo/make_drum_loop.py "$work/input.wav" > /dev/null
largest=0

for settings in defaults strong "Tight Funk Snare" "Rock Backbeat Room" "Big Hall Snare"; do
    case $settings in
        defaults) arguments=() ;;
        strong)   arguments=(--set WET=0.5 --set RELEASE=250 --set ROOM_SIZE=0.4 --set MIX=0.3) ;;
        *)        arguments=(--preset "$settings") ;;
    esac

    "$linux_build/tools/render/ondravell-render" --quiet --seed 1 --bits 32f "${arguments[@]}" "$work/input.wav" "$work/linux.wav"
    wine_render --quiet --seed 1 --bits 32f "${arguments[@]}" "$work/input.wav" "$work/windows.wav"

    difference=$(python3 scripts/largest-difference.py "$work/linux.wav" "$work/windows.wav")
    echo "settings '$settings': largest difference $difference of full scale"
    largest=$(awk -v a="$largest" -v b="$difference" 'BEGIN { print (b > a ? b : a) }')
done

if ! awk -v d="$largest" 'BEGIN { exit !(d < 1e-5) }'; then
    echo "windows: the renders differ by $largest, more than 1e-5 of full scale"
    exit 1
fi

echo "== ondravell-render.exe: the error messages of the Linux renderer"
# The same refusal as on Linux, word for word after the program's name and the path.
expect_same_error() {
    local linux_error windows_error
    linux_error=$("$linux_build/tools/render/ondravell-render" "$@" 2>&1 >/dev/null || true)
    windows_error=$(wine_render "$@" 2>&1 >/dev/null | tr -d '\r' || true)
    # Paths differ in form (Z:\... under Wine): compare what the messages say about them.
    linux_error=$(sed -e "s|$work|WORK|g" <<< "$linux_error")
    windows_error=$(sed -e 's|\\|/|g' -e "s|Z:$work|WORK|g" <<< "$windows_error")

    if [ -z "$linux_error" ] || [ "$linux_error" != "$windows_error" ]; then
        echo "windows: the error messages differ"
        echo "  Linux:   $linux_error"
        echo "  Windows: $windows_error"
        exit 1
    fi

    echo "as on Linux: $windows_error"
}

expect_same_error "$work/missing.wav" "$work/out.wav"
expect_same_error --set NO_SUCH_PARAMETER=1 "$work/input.wav" "$work/out.wav"
expect_same_error "$work/input.wav" "$work/no-such-folder/out.wav"
