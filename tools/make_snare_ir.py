#!/usr/bin/env python3
"""Synthesises the snare impulse response that the plug-in convolves its input with.

The result is a stereo, 24-bit, 44.1 kHz PCM WAV file of 9228 frames whose two
channels are identical. The chain runs the response's output through a low-pass
(100 Hz at the defaults) into an envelope follower whose level scales the rattle,
so the response's low end decides how the rattle rises and falls; its top end
colours what presets with a higher LP_PRE hear. It is built from three layers:

  * the drum's body: two short, broad modes near the shell's low resonances, which
    carry the stick's blow to the follower at once and let go of it as fast as the
    wires of a recorded snare do, and one quieter mode that dies over tens of
    milliseconds, which bridges the dips a real hit's low end has while it decays;
    below 100 Hz it is rolled off (a fourth-order high-pass), so that the kick and
    the floor tom, whose energy lies there, stir the wires less than the snare does;
  * the stick: a short, smooth click plus a burst of bright noise;
  * the wires: noise band-passed to the 2-8 kHz region that rattles, arriving a
    few milliseconds after the hit and dying away over roughly 100 ms.

It was calibrated on the recorded snares of Debian's hydrogen-data and
hydrogen-drumkits packages, measured as 5 ms RMS envelopes relative to their own
peak, at the times after the hit's peak in the table (the wires' own band, 2-10 kHz):

    recording (wires on)              25 ms   50 ms  100 ms  150 ms  200 ms  300 ms
    GMRockKit Snare-Hard              -5.7    -9.2   -17.1   -26.1   -32.0   -42.7
    GMRockKit Snare-Hardest           -5.7    -8.6   -14.9   -22.8   -28.2   -39.9
    ForzeeStereo Snare-3              -5.0   -10.1   -19.3   -27.4   -36.6   -47.6
    ForzeeStereo Snare-4              -9.9   -12.0   -22.4   -31.4   -37.4   -49.5
    Millo-Drums snare1                -3.1    -6.0   -13.5   -21.9   -28.8   -37.5

Their low end (below about 200 Hz, what the follower hears at the defaults) is
lumpier: in GMRockKit's Snare-Hard it peaks 6 ms after the stick, holds at -8 dB
from 15 to 45 ms and still carries -40 dB at 300 ms; in ForzeeStereo's Snare-3 it
falls by 20 dB within 25 ms. The body's modes were fitted so that the chain's
rattle on both hits, and on a synthetic hit that decays as the wire bands above do,
peaks within 15 ms of the hit and falls about 20 dB in the first 100 ms and about
45 dB in 300 ms, without a plateau; that with the kick and the floor tom of the
GM kit it stays 2-5 dB under the snare's, as the first response left it; and that
a hit peaking at 0 dBFS drives the follower to about 0.5 of its limit of 1, so
that the rattle's level follows the drums' all the way up to full scale.

The response starts with a few samples of silence and fades to silence at its end,
so that it can be interpolated to higher sample rates cleanly.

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
PEAK_DBFS = -9.1
LEAD_IN_SAMPLES = 8
FADE_OUT_SECONDS = 0.010
SEED = 0x5A4E03

# The body's modes: frequency (Hz), level, decay time constant (s). Each starts with a
# smooth 0.8 ms rise.
BODY_MODES = [
    (251.7, 1.000, 0.0040),
    (296.9, 0.496, 0.0042),
    (155.2, 0.093, 0.0643),
]
BODY_ONSET_SECONDS = 0.0008
BODY_HIGH_PASS_HZ = 100.5

# The stick and the wires, each against the body's peak.
STICK_LEVEL = 0.3
WIRES_LEVEL = 0.3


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


def body_layer():
    out = [0.0] * NUM_FRAMES
    for freq, level, decay in BODY_MODES:
        for i in range (NUM_FRAMES):
            t = i / SAMPLE_RATE
            rise = math.sin (0.5 * math.pi * min (1.0, t / BODY_ONSET_SECONDS)) ** 2
            out[i] += level * math.exp (-t / decay) * math.sin (2.0 * math.pi * freq * t) * rise
    # Butterworth's fourth order as two sections, at its two quality factors.
    out = filter_chain (out, [Biquad.high_pass (BODY_HIGH_PASS_HZ, 0.5412), Biquad.high_pass (BODY_HIGH_PASS_HZ, 1.3066)])
    peak = max (abs (x) for x in out)
    return [x / peak for x in out]


def stick_layer (rng):
    n = int (0.012 * SAMPLE_RATE)
    burst = white_noise (rng, n)
    burst = filter_chain (burst, [Biquad.high_pass (1200.0, 0.7), Biquad.low_pass (12000.0, 0.7)])
    out = [0.0] * NUM_FRAMES
    for i in range (n):
        t = i / SAMPLE_RATE
        out[i] = 0.9 * burst[i] * attack_decay (t, 0.0002, 0.0018)
    # The click itself: one short, smooth positive-going pulse where the stick meets the head.
    for i in range (9):
        out[i] += 0.8 * math.sin (math.pi * i / 8.0) ** 2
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
    body = body_layer()
    stick = stick_layer (rng)
    wires = wire_layer (rng)

    mix = [b + STICK_LEVEL * s + WIRES_LEVEL * w for b, s, w in zip (body, stick, wires)]

    fade = int (FADE_OUT_SECONDS * SAMPLE_RATE)
    for i in range (fade):
        gain = 0.5 * (1.0 + math.cos (math.pi * (i + 1) / fade))
        mix[NUM_FRAMES - fade + i] *= gain

    # The lead-in: the recording starts a moment before the stick lands.
    mix = [0.0] * LEAD_IN_SAMPLES + mix[:NUM_FRAMES - LEAD_IN_SAMPLES]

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
