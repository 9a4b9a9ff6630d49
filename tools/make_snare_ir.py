#!/usr/bin/env python3
"""Synthesises the snare impulse response that the plug-in convolves its input with.

The result is a stereo, 24-bit, 44.1 kHz PCM WAV file of 9228 frames whose two
channels are identical. It is built from three layers:

  * the drum head: a handful of damped sinusoids at the mode ratios of an ideal
    circular membrane, each with its own decay, the fundamental gliding down a
    little as the head relaxes after the hit;
  * the stick: a very short click plus a burst of bright noise;
  * the wires: noise band-passed to the 2-8 kHz region that rattles, arriving a
    few milliseconds after the hit and dying away over roughly 150 ms.

Everything comes from a fixed-seed generator, so running the script twice gives
byte-identical files.

Usage: python3 tools/make_snare_ir.py Resources/Snare03_A.wav
"""

import math
import random
import struct
import sys

SAMPLE_RATE = 44100
NUM_FRAMES = 9228
NUM_CHANNELS = 2
BYTES_PER_SAMPLE = 3
PEAK_DBFS = -0.1
FADE_OUT_SECONDS = 0.010
SEED = 0x5A4E03

# Circular-membrane mode ratios (Bessel zeros relative to the (0,1) mode), with the
# level and decay time constant each mode gets. Higher modes die faster, as a real
# head's do, because they lose more energy to the air and to the wires.
FUNDAMENTAL_HZ = 186.0
HEAD_MODES = [
    # ratio, level, decay (s)
    (1.000, 1.00, 0.150),
    (1.594, 0.55, 0.110),
    (2.136, 0.42, 0.085),
    (2.296, 0.30, 0.075),
    (2.653, 0.22, 0.065),
    (2.918, 0.14, 0.055),
]


class Biquad:
    """RBJ-cookbook biquad, direct form I; enough for a few filters on a short buffer."""

    def __init__ (self, b0, b1, b2, a0, a1, a2):
        self.b0, self.b1, self.b2 = b0 / a0, b1 / a0, b2 / a0
        self.a1, self.a2 = a1 / a0, a2 / a0
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0

    @staticmethod
    def _omega (freq):
        w = 2.0 * math.pi * freq / SAMPLE_RATE
        return math.cos (w), math.sin (w)

    @classmethod
    def low_pass (cls, freq, q):
        cw, sw = cls._omega (freq)
        alpha = sw / (2.0 * q)
        return cls ((1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha)

    @classmethod
    def high_pass (cls, freq, q):
        cw, sw = cls._omega (freq)
        alpha = sw / (2.0 * q)
        return cls ((1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha)

    @classmethod
    def peak (cls, freq, q, gain_db):
        cw, sw = cls._omega (freq)
        alpha = sw / (2.0 * q)
        a = 10.0 ** (gain_db / 40.0)
        return cls (1.0 + alpha * a, -2.0 * cw, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cw, 1.0 - alpha / a)

    def process (self, samples):
        out = []
        for x in samples:
            y = (self.b0 * x + self.b1 * self.x1 + self.b2 * self.x2
                 - self.a1 * self.y1 - self.a2 * self.y2)
            self.x2, self.x1 = self.x1, x
            self.y2, self.y1 = self.y1, y
            out.append (y)
        return out


def filter_chain (samples, filters):
    for f in filters:
        samples = f.process (samples)
    return samples


def white_noise (rng, n):
    return [rng.uniform (-1.0, 1.0) for _ in range (n)]


def onset (t, attack):
    """Raised-sine rise from 0 to 1 over `attack` seconds; avoids a hard step at t = 0."""
    if t < 0.0:
        return 0.0
    return math.sin (0.5 * math.pi * t / attack) ** 2 if t < attack else 1.0


def attack_decay (t, attack, decay):
    return onset (t, attack) * math.exp (-t / decay) if t >= 0.0 else 0.0


def head_layer (rng):
    out = [0.0] * NUM_FRAMES
    for ratio, level, decay in HEAD_MODES:
        # A small random detune and start phase per mode keep the head from sounding
        # like a tuned synthesiser.
        base = FUNDAMENTAL_HZ * ratio * (1.0 + rng.uniform (-0.008, 0.008))
        phase = rng.uniform (0.0, 0.25 * math.pi)
        for i in range (NUM_FRAMES):
            t = i / SAMPLE_RATE
            # Tension modulation: right after the hit the head is stretched further and
            # rings a few percent sharp; the pitch settles within about 30 ms.
            freq = base * (1.0 + 0.05 * math.exp (-t / 0.030))
            phase += 2.0 * math.pi * freq / SAMPLE_RATE
            out[i] += level * math.exp (-t / decay) * math.sin (phase) * onset (t, 0.0008)
    return out


def stick_layer (rng):
    n = int (0.012 * SAMPLE_RATE)
    burst = white_noise (rng, n)
    burst = filter_chain (burst, [Biquad.high_pass (1200.0, 0.7), Biquad.low_pass (12000.0, 0.7)])
    out = [0.0] * NUM_FRAMES
    for i in range (n):
        t = i / SAMPLE_RATE
        out[i] = 0.9 * burst[i] * attack_decay (t, 0.0002, 0.0018)
    # The click itself: one short positive-going pulse where the stick meets the head.
    for i in range (6):
        out[i] += 0.8 * math.sin (math.pi * (i + 0.5) / 6.0)
    return out


def wire_layer (rng):
    noise = white_noise (rng, NUM_FRAMES)
    noise = filter_chain (noise, [
        Biquad.high_pass (1800.0, 0.7),
        Biquad.high_pass (1800.0, 0.7),
        Biquad.low_pass (9000.0, 0.7),
        Biquad.low_pass (9000.0, 0.7),
        Biquad.peak (4500.0, 0.9, 5.0),
    ])
    out = [0.0] * NUM_FRAMES
    onset = 0.0025  # the wires react a moment after the bottom head moves
    for i in range (NUM_FRAMES):
        t = i / SAMPLE_RATE - onset
        # Two slopes: a loud first buzz and a longer, quieter rattle behind it.
        env = 0.75 * attack_decay (t, 0.003, 0.030) + 0.40 * attack_decay (t, 0.006, 0.080)
        out[i] = 2.2 * noise[i] * env
    return out


def make_impulse_response ():
    rng = random.Random (SEED)
    head = head_layer (rng)
    stick = stick_layer (rng)
    wires = wire_layer (rng)

    mix = [h + s + w for h, s, w in zip (head, stick, wires)]
    # Keep the body free of rumble and DC that a convolution would smear out.
    mix = Biquad.high_pass (60.0, 0.7).process (mix)

    fade = int (FADE_OUT_SECONDS * SAMPLE_RATE)
    for i in range (fade):
        gain = 0.5 * (1.0 + math.cos (math.pi * (i + 1) / fade))
        mix[NUM_FRAMES - fade + i] *= gain

    peak = max (abs (x) for x in mix)
    target = 10.0 ** (PEAK_DBFS / 20.0)
    return [x * target / peak for x in mix]


def to_pcm24 (x):
    full_scale = (1 << 23) - 1
    v = int (round (x * full_scale))
    v = max (-full_scale - 1, min (full_scale, v))
    return struct.pack ("<i", v)[:3]


def write_wav (path, samples):
    block_align = NUM_CHANNELS * BYTES_PER_SAMPLE
    frames = bytearray()
    for x in samples:
        frame = to_pcm24 (x)
        frames += frame * NUM_CHANNELS

    fmt = struct.pack ("<HHIIHH", 1, NUM_CHANNELS, SAMPLE_RATE, SAMPLE_RATE * block_align,
                       block_align, 8 * BYTES_PER_SAMPLE)
    body = (b"WAVE"
            + b"fmt " + struct.pack ("<I", len (fmt)) + fmt
            + b"data" + struct.pack ("<I", len (frames)) + bytes (frames))
    if len (frames) % 2:
        body += b"\0"

    with open (path, "wb") as f:
        f.write (b"RIFF" + struct.pack ("<I", len (body)) + body)


def main (argv):
    if len (argv) != 2:
        sys.stderr.write ("usage: %s OUTPUT.wav\n" % argv[0])
        return 2

    samples = make_impulse_response()
    write_wav (argv[1], samples)

    peak = max (abs (x) for x in samples)
    rms = math.sqrt (sum (x * x for x in samples) / len (samples))
    print ("%s: %d frames, peak %.2f dBFS, rms %.2f dBFS"
           % (argv[1], len (samples), 20.0 * math.log10 (peak), 20.0 * math.log10 (rms)))
    return 0


if __name__ == "__main__":
    sys.exit (main (sys.argv))
