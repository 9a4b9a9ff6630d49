#!/usr/bin/env bash
# Measures every factory preset on the demo's recorded kit (Debian's hydrogen-data):
# a hard snare hit on its own, a kick and a floor tom on their own, and the demo's
# loop at three tempos, played with its own velocities, soft and hard. Each is
# rendered by ondravell-render --preset and measured by rattle-measure (what each
# column means: tools/presets/RattleMeasure.cpp). Prints one table per input and
# draws the rattle of every preset on the snare hit into PICTURE. With RATE, every
# input is first resampled to that rate (sox, very high quality), as a session at
# that rate would hold it; otherwise the kit's own 44.1 kHz is used.
#
#   tools/presets/measure-presets.sh BUILD_DIR OUT_DIR [PICTURE.png] [RATE]
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=${1:?usage: measure-presets.sh BUILD_DIR OUT_DIR [PICTURE.png] [RATE]}
out_dir=${2:?usage: measure-presets.sh BUILD_DIR OUT_DIR [PICTURE.png] [RATE]}
picture=${3:-}
rate=${4:-}
render=$build_dir/tools/render/ondravell-render
measure=$build_dir/tools/presets/rattle-measure
kit=/usr/share/hydrogen/data/drumkits/GMRockKit

[ -d "$kit" ] || { echo "measure-presets: the drum kit is missing (apt install hydrogen-data)" >&2; exit 1; }

mkdir -p "$out_dir/inputs" "$out_dir/renders"
inputs=()

for hit in Snare-Hard Kick-Hard TomFloor-Hard; do
    cp "$kit/$hit.wav" "$out_dir/inputs/$hit.wav"
    inputs+=("$out_dir/inputs/$hit.wav")
done

for tempo in 80 112 150; do
    for dynamics in all soft hard; do
        python3 tools/demo/make_drum_loop.py --tempo "$tempo" --dynamics "$dynamics" "$out_dir/inputs/loop-$tempo-$dynamics.wav" > /dev/null
        inputs+=("$out_dir/inputs/loop-$tempo-$dynamics.wav")
    done
done

mapfile -t presets < <("$render" --list-presets | sed 's/  .*//')

if [ -n "$rate" ]; then
    for input in "${inputs[@]}"; do
        sox "$input" -b 32 -e floating-point "$input.$rate.wav" rate -v "$rate"
        mv "$input.$rate.wav" "$input"
    done
fi

for input in "${inputs[@]}"; do
    base=$(basename "$input" .wav)
    arguments=()

    for preset in "${presets[@]}"; do
        slug=$(tr 'A-Z ' 'a-z-' <<< "$preset")
        "$render" --quiet --seed 1 --bits 32f --preset "$preset" --save-state "$out_dir/renders/$slug.state" \
            "$input" "$out_dir/renders/$base-$slug.wav"
        arguments+=("$preset" "$out_dir/renders/$slug.state" "$out_dir/renders/$base-$slug.wav")
    done

    plot=()
    if [ -n "$picture" ] && [ "$base" = Snare-Hard ]; then
        plot=(--plot "$picture" --title "The rattle each factory preset adds to one hard snare hit")
    fi

    echo "== $base"
    "$measure" "${plot[@]}" "$input" "${arguments[@]}"
    echo
done
