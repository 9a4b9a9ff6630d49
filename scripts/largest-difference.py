#!/usr/bin/env python3
"""Prints the largest sample-by-sample difference between two 32-bit float WAV renders
of the same input, in fractions of full scale: how the cross-built renderers (arm64,
Windows) are held to this machine's."""
import struct
import sys


def samples(path):
    data = open(path, "rb").read()
    position = 12

    while position + 8 <= len(data):
        chunk, size = struct.unpack_from("<4sI", data, position)
        if chunk == b"data":
            return struct.unpack_from("<%df" % (size // 4), data, position + 8)
        position += 8 + size + (size & 1)

    sys.exit(path + ": no samples")


if len(sys.argv) != 3:
    sys.exit("usage: largest-difference.py REFERENCE.wav OTHER.wav")

reference, other = samples(sys.argv[1]), samples(sys.argv[2])

if len(reference) != len(other):
    sys.exit("the renders differ in length")

print("%.3g" % max(abs(a - b) for a, b in zip(reference, other)))
