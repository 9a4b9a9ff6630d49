#!/usr/bin/env python3
"""Writes the AudioFileFuzzer's seeds of WAV files with metadata chunks (axml, iXML,
bext, LIST, cue, smpl), a few hundred bytes each, into tests/fuzz/corpus/audio-file/.
Each seed starts with the fuzzer's extension byte (0: .wav).

    python3 tests/fuzz/make_metadata_seeds.py
"""

import pathlib
import struct

corpus = pathlib.Path(__file__).resolve().parent / "corpus" / "audio-file"


def chunk(name, contents):
    return name + struct.pack("<I", len(contents)) + contents + (b"\0" if len(contents) % 2 else b"")


def wav(*chunks):
    fmt = chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 44100, 88200, 2, 16))
    data = chunk(b"data", struct.pack("<16h", *range(-8, 8)))
    body = b"WAVE" + fmt + b"".join(chunks) + data
    return b"\0" + b"RIFF" + struct.pack("<I", len(body)) + body


ixml = (b'<?xml version="1.0" encoding="UTF-8"?><BWFXML><IXML_VERSION>2.0</IXML_VERSION>'
        b'<NOTE a="1">take &amp; <![CDATA[<b>]]></NOTE><!-- c --><TRACK_LIST><TRACK><NAME>Snare</NAME>'
        b'</TRACK></TRACK_LIST></BWFXML>')
axml = b'<ebuCoreMain><coreMetadata><format><audioFormatExtended/></format></coreMetadata></ebuCoreMain>'
bext = b"snare take".ljust(256, b"\0") + b"engineer".ljust(32, b"\0") + b"ref".ljust(32, b"\0") \
       + b"2027-01-04" + b"18:00:00" + struct.pack("<IIH", 0, 0, 1) + bytes(64 + 10 + 180)
info = b"INFO" + chunk(b"INAM", b"snare\0") + chunk(b"ICMT", b"room\0")
adtl = b"adtl" + chunk(b"labl", struct.pack("<I", 1) + b"hit\0") + chunk(b"note", struct.pack("<I", 1) + b"ghost\0")
cue = struct.pack("<I", 1) + struct.pack("<II4sIII", 1, 0, b"data", 0, 0, 4)
smpl = struct.pack("<9I", 0, 0, 22676, 60, 0, 0, 0, 1, 0) + struct.pack("<6I", 0, 0, 2, 12, 0, 0)

seeds = {
    "meta-ixml.wav.bin": wav(chunk(b"iXML", ixml)),
    "meta-axml.wav.bin": wav(chunk(b"axml", axml)),
    "meta-ixml-nested-past-the-limit.wav.bin": wav(chunk(b"iXML", b"<a>" * 40)),
    "meta-ixml-instruction.wav.bin": wav(chunk(b"iXML", b"<a>t<?x ?>t</a>")),
    "meta-bext.wav.bin": wav(chunk(b"bext", bext)),
    "meta-list-info-adtl.wav.bin": wav(chunk(b"LIST", info), chunk(b"LIST", adtl)),
    "meta-cue-smpl.wav.bin": wav(chunk(b"cue ", cue), chunk(b"smpl", smpl)),
    "meta-many-chunks-then-bext.wav.bin": wav(*([chunk(b"junk", b"ab")] * 70), chunk(b"bext", bext[:64])),
}

for name, contents in seeds.items():
    (corpus / name).write_bytes(contents)
