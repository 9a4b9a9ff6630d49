#!/usr/bin/env bash
# The drum loops of OndravellRenderTests' high-rate table, made before it runs, on the
# build machine (with the demo's own script and sox), so that a test program that runs
# where neither is (the Windows build's, under Wine) reads the very same files:
#   demo-RATE.wav   the demo's loop, sequenced from the GM rock kit by tools/demo
#   808-RATE.wav    two bars of Debian's TR-808 emulation kit: kick, snare, low tom, at
#                   112 BPM and three velocities
# each resampled from the loop's own rate by sox at its very high quality, as a
# producer's session at that rate holds it, in 32-bit float.
#
#   make-rate-inputs.sh OUT_DIR SOURCE_DIR
set -euo pipefail

out=$1
source_dir=$2
kit=/usr/share/hydrogen/data/drumkits/TR808EmulationKit
rates=(44100 48000 88200 96000 176400 192000)

work=$(mktemp -d "${TMPDIR:-/tmp}/ondravell-rate-inputs.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 "$source_dir/tools/demo/make_drum_loop.py" "$work/demo.wav" > /dev/null

# Each hit: its sixteenth, the drum, its velocity as a gain (halved below, for headroom).
hits=("0 808_Kick_Long 1.0" "4 808_Snare_1 0.9" "7 808_Snare_2 0.3" "8 808_Kick_Short 0.8" "12 808_Snare_1 1.0"
      "16 808_Kick_Long 0.9" "20 808_Snare_2 0.6" "22 808_Tom_Low 0.7" "24 808_Kick_Long 1.0" "28 808_Snare_1 1.0")
kit_rate=$(soxi -r "$kit/808_Kick_Long.flac")
sixteenth() { awk -v steps="$1" -v rate="$kit_rate" 'BEGIN { printf "%d", steps * rate * 60 / 112 / 4 }'; }

# sox -m sums the inputs at the volumes given: silence as long as the loop, and each
# drum delayed to its sixteenth; what rings on past the loop's end is cut off.
length=$(sixteenth 36)
inputs=(-v 1 "|sox -r $kit_rate -c 1 -n -p trim 0 ${length}s")
for hit in "${hits[@]}"; do
    read -r step drum gain <<< "$hit"
    inputs+=(-v "$(awk -v gain="$gain" 'BEGIN { print gain * 0.5 }')" "|sox $kit/$drum.flac -p pad $(sixteenth "$step")s")
done

sox -m "${inputs[@]}" -b 32 -e floating-point "$work/808.wav" trim 0 "${length}s"

mkdir -p "$out"
for loop in demo 808; do
    for rate in "${rates[@]}"; do
        sox "$work/$loop.wav" -b 32 -e floating-point "$out/$loop-$rate.wav" rate -v "$rate"
    done
done
