#!/usr/bin/env python3
"""Sequences a few bars of kick and snare from a recorded drum kit into a WAV file.

    make_drum_loop.py [--kit DIR] [--tempo BPM] [--dynamics all|soft|hard] OUTPUT.wav

The kit is Debian's hydrogen-data GM rock kit: every drum recorded at five
velocities (Softest, Soft, Med, Hard, Hardest), one WAV file per hit. The loop
uses those recordings as they are, at their own velocities, so that the demo runs
the effect on real drums; nothing of the kit is copied into the repository.
--dynamics soft or hard plays the same pattern with every hit two layers softer
or harder (within the five), --tempo at another speed; the presets were measured
on those variants (docs/presets.md).
The output is mono, 24-bit, at the kit's sample rate, peaking at -3 dBFS.
"""

import argparse
import array
import os
import sys
import wave

DEFAULT_KIT = "/usr/share/hydrogen/data/drumkits/GMRockKit"
TEMPO_BPM = 112
STEPS_PER_BAR = 16
PEAK_DBFS = -3.0

# One entry per hit: (bar, sixteenth step, drum, velocity layer). Four bars with the
# backbeat getting harder, ghost notes in between, a fill, and a closing hit that is
# left to ring out so that the end of the rattle can be heard on its own.
PATTERN = [
    # bar 1: medium backbeat, one ghost note
    (0, 0, "Kick", "Hard"), (0, 8, "Kick", "Hard"), (0, 10, "Kick", "Med"),
    (0, 4, "Snare", "Med"), (0, 7, "Snare", "Softest"), (0, 12, "Snare", "Hard"),
    # bar 2: harder, with a quiet pickup
    (1, 0, "Kick", "Hard"), (1, 6, "Kick", "Soft"), (1, 8, "Kick", "Hard"),
    (1, 4, "Snare", "Hard"), (1, 11, "Snare", "Soft"), (1, 12, "Snare", "Hardest"),
    # bar 3: a softer bar
    (2, 0, "Kick", "Med"), (2, 8, "Kick", "Med"), (2, 10, "Kick", "Soft"),
    (2, 4, "Snare", "Soft"), (2, 12, "Snare", "Med"), (2, 15, "Snare", "Softest"),
    # bar 4: loud, ending in a fill
    (3, 0, "Kick", "Hardest"), (3, 8, "Kick", "Hard"),
    (3, 4, "Snare", "Hardest"), (3, 12, "Snare", "Hard"),
    (3, 13, "Snare", "Soft"), (3, 14, "Snare", "Med"), (3, 15, "Snare", "Hard"),
    # closing hit
    (4, 0, "Kick", "Hardest"), (4, 0, "Snare", "Hardest"),
]
RING_OUT_STEPS = 8

LAYERS = ["Softest", "Soft", "Med", "Hard", "Hardest"]
DYNAMICS_SHIFT = {"all": 0, "soft": -2, "hard": 2}


def shifted(layer, shift):
    index = LAYERS.index(layer) + shift
    return LAYERS[max(0, min(len(LAYERS) - 1, index))]


def read_hit(path):
    """Returns (sample rate, mono samples as floats in -1..1) of a WAV file."""
    with wave.open(path, "rb") as source:
        channels = source.getnchannels()
        width = source.getsampwidth()
        rate = source.getframerate()
        data = source.readframes(source.getnframes())

    if width == 1:
        values = [(b - 128) / 128.0 for b in data]
    elif width == 2:
        ints = array.array("h", data)
        if sys.byteorder == "big":
            ints.byteswap()
        values = [v / 32768.0 for v in ints]
    elif width == 3:
        values = [int.from_bytes(data[i:i + 3], "little", signed=True) / 8388608.0
                  for i in range(0, len(data), 3)]
    elif width == 4:
        ints = array.array("i", data)
        if sys.byteorder == "big":
            ints.byteswap()
        values = [v / 2147483648.0 for v in ints]
    else:
        raise ValueError(f"{path}: {8 * width}-bit samples are not supported")

    mono = [sum(values[i:i + channels]) / channels for i in range(0, len(values), channels)]
    return rate, mono


def write_wav_24(path, rate, samples):
    frames = bytearray()
    for value in samples:
        clipped = max(-1.0, min(1.0, value))
        frames += int(round(clipped * 8388607.0)).to_bytes(3, "little", signed=True)

    with wave.open(path, "wb") as target:
        target.setnchannels(1)
        target.setsampwidth(3)
        target.setframerate(rate)
        target.writeframes(bytes(frames))


def make_loop(kit, tempo=TEMPO_BPM, dynamics="all"):
    pattern = [(bar, step, drum, shifted(layer, DYNAMICS_SHIFT[dynamics])) for bar, step, drum, layer in PATTERN]
    hits = {}
    rate = None

    for _, _, drum, layer in pattern:
        name = f"{drum}-{layer}.wav"
        if name in hits:
            continue
        hit_rate, samples = read_hit(os.path.join(kit, name))
        if rate is not None and hit_rate != rate:
            raise ValueError(f"{name} is at {hit_rate} Hz, the other hits at {rate} Hz")
        rate = hit_rate
        hits[name] = samples

    step_samples = rate * 60.0 / tempo / 4.0
    last_step = max(bar * STEPS_PER_BAR + step for bar, step, _, _ in pattern)
    length = int(round((last_step + RING_OUT_STEPS) * step_samples))
    mix = [0.0] * length

    for bar, step, drum, layer in pattern:
        start = int(round((bar * STEPS_PER_BAR + step) * step_samples))
        samples = hits[f"{drum}-{layer}.wav"]
        for i, value in enumerate(samples[:max(0, length - start)]):
            mix[start + i] += value

    peak = max(abs(v) for v in mix)
    scale = 10.0 ** (PEAK_DBFS / 20.0) / peak if peak > 0.0 else 1.0
    return rate, [v * scale for v in mix]


def main():
    parser = argparse.ArgumentParser(description="Sequence a kick and snare loop from a recorded drum kit.")
    parser.add_argument("output", help="WAV file to write")
    parser.add_argument("--kit", default=DEFAULT_KIT, help=f"drum kit folder (default {DEFAULT_KIT})")
    parser.add_argument("--tempo", type=float, default=TEMPO_BPM, help=f"beats per minute (default {TEMPO_BPM})")
    parser.add_argument("--dynamics", choices=sorted(DYNAMICS_SHIFT), default="all",
                        help="all: the pattern's own velocities; soft or hard: every hit two layers softer or harder")
    args = parser.parse_args()

    if not 20.0 <= args.tempo <= 400.0:
        sys.exit("make_drum_loop.py: --tempo must lie between 20 and 400")

    if not os.path.isdir(args.kit):
        sys.exit(f"make_drum_loop.py: drum kit not found: {args.kit} (install hydrogen-data)")

    rate, samples = make_loop(args.kit, args.tempo, args.dynamics)
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    write_wav_24(args.output, rate, samples)
    print(f"{args.output}: {len(samples) / rate:.2f} s of kick and snare at {rate} Hz")


if __name__ == "__main__":
    main()
