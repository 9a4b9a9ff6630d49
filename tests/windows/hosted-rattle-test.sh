#!/usr/bin/env bash
# The Windows VST3 against the Linux renderer on the demo drums at 44.1, 48 and 96 kHz
# (WindowsHostedRattleTests.cpp): the drums, in stereo at each rate, and the Linux
# renders of them (WET 1, only what the chain adds) are made here, then the Windows
# test program renders them through the scanned VST3 under Wine and compares.
#
#   hosted-rattle-test.sh LINUX_RENDERER WINE_EMULATOR RATTLE_TESTS.EXE SOURCE_DIR
set -euo pipefail

linux_renderer=$1
emulator=$2
tests=$3
source_dir=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/ondravell-rattle.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 "$source_dir/tools/demo/make_drum_loop.py" "$work/loop.wav" > /dev/null

for rate in 44100 48000 96000; do
    sox "$work/loop.wav" -b 32 -e floating-point -c 2 "$work/drums-$rate.wav" rate -v "$rate"
    "$linux_renderer" --quiet --seed 1 --bits 32f --set WET=1 "$work/drums-$rate.wav" "$work/linux-$rate.wav"
done

ONDRAVELL_RATTLE_DIR=$work "$emulator" "$tests" --gtest_brief=1 | tr -d '\r'
