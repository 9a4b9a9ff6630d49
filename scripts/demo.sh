#!/usr/bin/env bash
# The demo: installs what it needs, builds ondravell-render, sequences a drum loop
# from the recorded kit of Debian's hydrogen-data and renders it twice, with the
# default settings and with a stronger preset. Everything lands in demo/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# A build tree of its own, so that build/ keeps the settings the tests use.
build_dir=${ONDRAVELL_BUILD_DIR:-build-demo}
echo "building ondravell-render in $build_dir/ (the first build takes a few minutes)"
mkdir -p "$build_dir"
ONDRAVELL_BUILD_DIR=$build_dir ONDRAVELL_BUILD_TARGETS=ondravell-render \
    scripts/build.sh -DONDRAVELL_BUILD_TESTS=OFF -DONDRAVELL_BUILD_BENCHMARKS=OFF > "$build_dir/demo-build.log" 2>&1 \
    || { tail -n 40 "$build_dir/demo-build.log"; exit 1; }
render=$build_dir/tools/render/ondravell-render

mkdir -p demo/out
python3 tools/demo/make_drum_loop.py demo/input.wav

# A fixed seed makes the rattle, and so the files and pictures, the same on every run.
"$render" --seed 1 --plot demo/out/default.png demo/input.wav demo/out/default.wav
"$render" --seed 1 --set WET=0.5 --set RELEASE=250 --set ROOM_SIZE=0.4 --set MIX=0.3 \
    --save-state demo/out/strong.state --plot demo/out/strong.png demo/input.wav demo/out/strong.wav

# Three of the factory presets (ondravell-render --list-presets shows them all).
demo_presets=("Tight Funk Snare" "Loose Vintage Snare" "Rock Backbeat Room")

for preset in "${demo_presets[@]}"; do
    name=$(tr 'A-Z ' 'a-z-' <<< "$preset")
    "$render" --seed 1 --preset "$preset" --plot "demo/out/$name.png" demo/input.wav "demo/out/$name.wav"
done

echo
echo "input:             $PWD/demo/input.wav"
echo "default settings:  $PWD/demo/out/default.wav"
echo "                   $PWD/demo/out/default.png"
echo "stronger preset:   $PWD/demo/out/strong.wav   (WET 0.5, RELEASE 250 ms, ROOM_SIZE 0.4, MIX 0.3)"
echo "                   $PWD/demo/out/strong.png"
echo "                   $PWD/demo/out/strong.state (its saved state, for --state)"

for preset in "${demo_presets[@]}"; do
    name=$(tr 'A-Z ' 'a-z-' <<< "$preset")
    echo "factory preset \"$preset\": $PWD/demo/out/$name.wav (and .png)"
done
