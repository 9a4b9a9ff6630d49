#!/usr/bin/env python3
"""The built plug-ins in a real host: Ardour, headless, through ardour7-lua.

    run.py --artefacts DIR --render PATH --work DIR [--formats VST3,VST,LV2]

DIR holds the built formats as the build leaves them (VST3/Ondravell.vst3,
VST/Ondravell.so, LV2/Ondravell.lv2). Each format goes on a stereo and a mono
track of a new session; the test checks the instances and channels Ardour uses,
the twelve parameters (fresh, after a user changes five of them, and after the
session is saved and reopened in a new process), and bounces a drum recording
through each track, comparing the rattle the plug-in adds with what
ondravell-render adds to the same recording with the same settings.

The parameters' ids, names, ranges, initial values, scales and units come from
the parameters.json the build writes, named by ONDRAVELL_PARAMETER_FACTS
(scripts/daw-test.sh sets it). Prints one line per check and ends with
"daw: N passed, M failed"; exits 1 if any check failed. Python's standard
library only.
"""

import argparse
import array
import importlib.util
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
LV2_URI = "https://halvenbrook.example/plugins/ondravell"
LEGACY_LV2_SESSION = os.path.join(HERE, "fixtures", "lv2-1.0.0")


def read_parameter_facts():
    """The parameter rows as the build writes them (parameters.json in the build tree),
    from the file ONDRAVELL_PARAMETER_FACTS names: (id, name, minimum, maximum, initial
    value, logarithmic) in host order, and the unit label of each id."""
    path = os.environ.get("ONDRAVELL_PARAMETER_FACTS", "")
    if not os.path.isfile(path):
        sys.exit(f"ONDRAVELL_PARAMETER_FACTS must name the parameters.json the build writes "
                 f"(build/parameters.json), not '{path}'")
    with open(path, encoding="utf-8") as f:
        rows = json.load(f)["parameters"]
    parameters = [(r["id"], r["name"], r["minimum"], r["maximum"], r["initial"], r["logarithmic"]) for r in rows]
    return parameters, [(r["id"], r["label"]) for r in rows]


PARAMETERS, UNITS = read_parameter_facts()

# What the user changes: the demo's stronger preset and a darker low-pass.
CHANGES = {"RELEASE": 250.0, "WET": 0.5, "ROOM_SIZE": 0.4, "MIX": 0.3, "LP_POST": 5000.0}

TAIL_SECONDS = 3.0           # long enough for the changed settings' rattle and reverb
HIT_WINDOW_SECONDS = 0.05    # where the rattle of a hit is measured
LEVEL_TOLERANCE_DB = 1.0
HIT_TOLERANCE_DB = 3.0
VALUE_TOLERANCE = 1.0e-4
CORRELATION_MINIMUM = 0.99

FORMATS = {
    "VST3": "VST3",
    "VST": "VST 2.4",
    "LV2": "LV2",
}


def normalised(parameter_id, plain):
    _, _, low, high, _, logarithmic = next(p for p in PARAMETERS if p[0] == parameter_id)
    if logarithmic:
        return math.log(plain / low) / math.log(high / low)
    return (plain - low) / (high - low)


def settings(phase):
    values = {p[0]: p[4] for p in PARAMETERS}
    if phase != "fresh":
        values.update(CHANGES)
    return values


# ---------------------------------------------------------------------------
# Checks and their report

class Report:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        print(f"{'PASS' if ok else 'FAIL'}  {what}{': ' + detail if detail else ''}", flush=True)
        return ok

    def note(self, what):
        print(f"NOTE  {what}", flush=True)


# ---------------------------------------------------------------------------
# Audio files

def read_wav(path):
    """Returns (rate, [channel sample arrays]) of a PCM or float WAV file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] not in (b"RIFF", b"RF64") or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
            if fmt[0] == 0xFFFE and size >= 40:
                # WAVE_FORMAT_EXTENSIBLE: the format code opens the sub-format GUID.
                fmt = (struct.unpack("<H", data[pos + 32:pos + 34])[0],) + fmt[1:]
        elif chunk == b"data":
            if size == 0xFFFFFFFF:
                size = len(data) - pos - 8
            body = data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    if fmt is None or body is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    tag, channels, rate, _, _, bits = fmt
    if tag == 3 and bits == 32:
        samples = array.array("f", body[:len(body) // 4 * 4])
    elif tag == 1 and bits == 16:
        samples = array.array("f", (v / 32768.0 for v in array.array("h", body)))
    elif tag == 1 and bits == 24:
        samples = array.array("f", (int.from_bytes(body[i:i + 3], "little", signed=True) / 8388608.0
                                    for i in range(0, len(body) - 2, 3)))
    else:
        raise ValueError(f"{path}: unsupported sample format {tag}/{bits}")
    return rate, [samples[c::channels] for c in range(channels)]


def write_float_wav(path, rate, channels):
    frames = len(channels[0])
    interleaved = array.array("f", [0.0]) * (frames * len(channels))
    for c, samples in enumerate(channels):
        interleaved[c::len(channels)] = samples
    body = interleaved.tobytes()
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(body)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 3, len(channels), rate, rate * 4 * len(channels), 4 * len(channels), 32))
        f.write(b"data" + struct.pack("<I", len(body)) + body)


def read_channels(paths):
    """One bounced region: one mono file per channel."""
    channels = []
    for path in paths:
        _, data = read_wav(path)
        channels.extend(data)
    return channels


def rms_db(values):
    if not values:
        return -math.inf
    energy = math.fsum(v * v for v in values) / len(values)
    return 10.0 * math.log10(energy) if energy > 0.0 else -math.inf


def added_rattle(output, dry, values):
    """What the chain added: the output minus the dry input that WET and GAIN leave in it."""
    gain = 10.0 ** (values["GAIN"] / 20.0)
    dry_scale = gain * (1.0 - values["WET"])
    n = min(len(output), len(dry))
    return [output[i] - dry_scale * dry[i] for i in range(n)]


def correlation(a, b):
    n = min(len(a), len(b))
    ab = math.fsum(a[i] * b[i] for i in range(n))
    aa = math.fsum(v * v for v in a[:n])
    bb = math.fsum(v * v for v in b[:n])
    return ab / math.sqrt(aa * bb) if aa > 0.0 and bb > 0.0 else 0.0


# ---------------------------------------------------------------------------
# The recording

def make_drums(work):
    """Sequences the demo's drum loop from Debian's hydrogen-data kit; returns
    (rate, samples, hit positions in samples)."""
    location = importlib.util.spec_from_file_location("make_drum_loop", os.path.join(REPO, "tools", "demo", "make_drum_loop.py"))
    loop = importlib.util.module_from_spec(location)
    location.loader.exec_module(loop)
    if not os.path.isdir(loop.DEFAULT_KIT):
        raise SystemExit(f"daw: the drum kit {loop.DEFAULT_KIT} is missing (Debian's hydrogen-data, from scripts/install-deps.sh)")
    rate, samples = loop.make_loop(loop.DEFAULT_KIT)
    # Exactly the float values the player hands to Ardour, and the renderer reads.
    samples = array.array("f", samples)
    step = rate * 60.0 / loop.TEMPO_BPM / 4.0
    hits = sorted({int(round((bar * loop.STEPS_PER_BAR + s) * step)) for bar, s, _, _ in loop.PATTERN})
    raw = array.array("f", samples)
    if sys.byteorder != "little":
        raw.byteswap()
    with open(os.path.join(work, "drums.f32"), "wb") as f:
        f.write(raw.tobytes())
    write_float_wav(os.path.join(work, "drums-mono.wav"), rate, [samples])
    write_float_wav(os.path.join(work, "drums-stereo.wav"), rate, [samples, samples])
    return rate, samples, hits


def render(renderer, work, layout, phase):
    values = settings(phase)
    out = os.path.join(work, f"render-{layout}-{phase}.wav")
    command = [renderer, "--quiet", "--seed", "1", "--bits", "32f", "--tail", str(TAIL_SECONDS)]
    for key in CHANGES if phase != "fresh" else []:
        command += ["--set", f"{key}={values[key]}"]
    command += [os.path.join(work, f"drums-{layout}.wav"), out]
    subprocess.run(command, check=True)
    return read_wav(out)[1]


# ---------------------------------------------------------------------------
# Ardour

def ardour_environment(home, artefacts, work):
    env = dict(os.environ)
    env["HOME"] = home
    # The plug-in's bundle, and the system's LV2 specifications beside it (Ardour
    # reads the units' display formats from them), but no installed Ondravell.
    specs = os.path.join(work, "lv2-specs")
    os.makedirs(specs, exist_ok=True)
    for bundle in sorted(os.listdir("/usr/lib/lv2")) if os.path.isdir("/usr/lib/lv2") else []:
        link = os.path.join(specs, bundle)
        if bundle != "Ondravell.lv2" and not os.path.lexists(link):
            os.symlink(os.path.join("/usr/lib/lv2", bundle), link)
    env["LV2_PATH"] = os.path.join(artefacts, "LV2") + ":" + specs
    env["LXVST_PATH"] = os.path.join(work, "vst")
    env.pop("DISPLAY", None)
    return env


def prepare_home(home, artefacts, work, vst3_presets=None):
    """A scratch home: the drum player script, the VST3 bundle in ~/.vst3 and, when
    given, the VST3 factory presets where `cmake --install` puts them."""
    scripts = os.path.join(home, ".config", "ardour7", "scripts")
    os.makedirs(scripts, exist_ok=True)
    shutil.copy(os.path.join(HERE, "ondravell_test_drums.lua"), scripts)
    # Ardour rejects a VST3 bundle reached through a symbolic link, so both are copied.
    shutil.copytree(os.path.join(artefacts, "VST3", "Ondravell.vst3"), os.path.join(home, ".vst3", "Ondravell.vst3"))
    os.makedirs(os.path.join(work, "vst"), exist_ok=True)
    # Ardour trusts its scan cache only while the plug-in file is older than the cache.
    shutil.copy2(os.path.join(artefacts, "VST", "Ondravell.so"), os.path.join(work, "vst"))
    if vst3_presets:
        shutil.copytree(vst3_presets, os.path.join(home, ".vst3", "presets", "Halvenbrook", "Ondravell"))


def scan_vst(env, work, home, report):
    """ardour7-lua reads VST plug-ins from Ardour's scan cache only; its scanners fill it."""
    scanners = [
        ("ardour-vst-scanner", os.path.join(work, "vst", "Ondravell.so")),
        ("ardour-vst3-scanner", os.path.join(home, ".vst3", "Ondravell.vst3")),
    ]
    scan_env = dict(env)
    scan_env["LD_LIBRARY_PATH"] = "/usr/lib/ardour7" + (":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
    for scanner, path in scanners:
        result = subprocess.run([os.path.join("/usr/lib/ardour7", scanner), "-q", "-f", path],
                                env=scan_env, capture_output=True, text=True, timeout=120)
        report.check(result.returncode == 0, f"Ardour's {scanner} indexes {os.path.basename(path)}",
                     (result.stdout + result.stderr).strip()[-300:] if result.returncode else "")


def run_ardour(env, args, what, report, cleanup=None):
    """Runs one ardour7-lua step under gdb, so that a crash shows whose code it was in.
    A crash in Ardour's own code is retried once; one in the plug-in never is."""
    command = ["gdb", "-q", "-batch", "-return-child-result",
               "-ex", "set pagination off", "-ex", "set confirm off",
               "-ex", "handle SIGPIPE SIGUSR1 SIGUSR2 SIG32 SIG33 SIG34 SIG35 nostop noprint pass",
               "-ex", "run", "-ex", "bt 30",
               "--args", "/usr/lib/ardour7/luasession"] + args
    gdb_env = dict(env)
    gdb_env["LD_LIBRARY_PATH"] = "/usr/lib/ardour7" + (":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
    gdb_env["ARDOUR_DATA_PATH"] = "/usr/share/ardour7"
    gdb_env["ARDOUR_CONFIG_PATH"] = "/etc/ardour7"
    gdb_env["ARDOUR_DLL_PATH"] = "/usr/lib/ardour7"
    gdb_env["VAMP_PATH"] = "/usr/lib/ardour7/vamp"

    for attempt in (1, 2):
        if cleanup:
            cleanup()
        result = subprocess.run(command, env=gdb_env, capture_output=True, text=True, timeout=600)
        output = result.stdout + result.stderr
        crash = re.search(r"^(?:Program|Thread \d+ .*?) received signal (\w+)", output, re.MULTILINE)
        if not crash:
            # gdb's own status reflects its last command, the backtrace, which fails
            # when there is nothing to trace; the program's status is in its report.
            exited = re.search(r"\[Inferior \d+ \(process \d+\) exited (normally|with code (\d+))\]", output)
            if not exited:
                return output, result.returncode or 1
            return output, int(exited.group(2) or 0)
        frames = [line for line in output.splitlines() if re.match(r"#\d+ ", line)]
        ours = [line for line in frames if re.search(r"Ondravell|juce::", line)]
        where = (ours or frames or ["(no backtrace)"])[0]
        if ours:
            report.check(False, f"{what}: no crash", f"{crash.group(1)} in the plug-in's code: {where.strip()}")
            return output, 1
        if attempt == 1:
            report.note(f"{what}: Ardour crashed in its own code ({crash.group(1)} at {where.strip()[:160]}); retrying this step once")
        else:
            report.check(False, f"{what}: no crash", f"Ardour crashed again in its own code ({crash.group(1)} at {where.strip()[:160]})")
            return output, 1
    return output, 1


def last_lines(output, count=6):
    """The end of a step's output without the debugger's chatter, for a failure report."""
    noise = re.compile(r"^(\[New Thread|\[Thread|BFD:|warning:|No stack\.|Butler drops)")
    lines = [line for line in output.splitlines() if line.strip() and not noise.match(line)]
    return " | ".join(lines[-count:])


def parse(output):
    findings = []
    for line in output.splitlines():
        if line.startswith("@"):
            findings.append(line[1:].split("\t"))
    return findings


# ---------------------------------------------------------------------------
# The checks of one format

def check_parameters(report, label, findings, track, phase, format_key):
    values = settings(phase)

    params = [f for f in findings if f[0] == "parameter" and f[1] == track and f[2] == phase]
    names = [f[4] for f in params]
    expected_names = [p[1] for p in PARAMETERS]
    # Besides the twelve, the VST3 wrapper adds its own bypass parameter.
    names_ok = names[:len(expected_names)] == expected_names and names[len(expected_names):] in ([], ["Bypass"])
    report.check(names_ok, f"{label}: the twelve parameters with their names ({phase})",
                 "" if names_ok else ", ".join(names))
    if len(params) < len(PARAMETERS):
        return
    if phase == "1.0.0":
        # Ardour keeps its own values for controls a session did not save (the
        # 1.0.0 bundle had no control ports): it shows their defaults, while the
        # plug-in runs the values its saved state restored (checked by the sound).
        report.note(f"{label} (1.0.0): Ardour shows " +
                    ", ".join(f"{p[0]}={float(f[5]):g}" for p, f in zip(PARAMETERS, params)))
        return

    wrong = []
    for (pid, _, _, _, _, _), found in zip(PARAMETERS, params):
        # LV2's control ports carry plain values, the VST formats normalised ones.
        expected = values[pid] if format_key == "LV2" else normalised(pid, values[pid])
        if abs(float(found[5]) - expected) > VALUE_TOLERANCE * max(1.0, abs(expected)):
            wrong.append(f"{pid} {float(found[5]):.6f} (expected {expected:.6f})")
    report.check(not wrong, f"{label}: the values the host shows ({phase})", "; ".join(wrong))

    if format_key == "LV2" and phase == "fresh":
        check_lv2_descriptors(report, label, findings, track, phase)


def check_lv2_descriptors(report, label, findings, track, phase):
    """What Ardour read from the description of each control port: the range in the
    parameter's units, the default a new instance starts from, the logarithmic
    scale of the cut-offs and the unit of those that have one (Ardour shows it
    through the print format it takes from the unit)."""
    described = [f for f in findings if f[0] == "descriptor" and f[1] == track and f[2] == phase]
    wrong = []
    for (pid, _, low, high, initial, logarithmic), found in zip(PARAMETERS, described):
        lower, upper, normal, is_log = float(found[4]), float(found[5]), float(found[6]), found[7] == "1"
        print_format = found[8] if len(found) > 8 else ""
        if any(abs(a - b) > VALUE_TOLERANCE * max(1.0, abs(b)) for a, b in ((lower, low), (upper, high), (normal, initial))):
            wrong.append(f"{pid} range {lower:g}..{upper:g} default {normal:g}")
        if is_log != logarithmic:
            wrong.append(f"{pid} {'logarithmic' if is_log else 'linear'}")
        unit = dict(UNITS)[pid]
        if unit in ("ms", "Hz", "dB") and unit.lower() not in print_format.lower():
            wrong.append(f"{pid} shown as '{print_format}'")
    report.check(len(described) == len(PARAMETERS) and not wrong,
                 f"{label}: Ardour's description of each control: range, default, scale, unit", "; ".join(wrong))


def check_sound(report, label, findings, track, phase, dry, references, hits, rate, values=None):
    bounced = [f for f in findings if f[0] == "bounce" and f[1] == track and f[2] == phase]
    if not report.check(len(bounced) == 1, f"{label}: bounced ({phase})"):
        return None
    channels = read_channels(bounced[0][3].split("|"))
    reference = references[(track, phase)]
    values = values or settings(phase)

    finite = all(math.isfinite(v) for c in channels for v in c)
    report.check(finite and len(channels) == len(reference), f"{label}: finite output, {len(reference)} channel(s) ({phase})",
                 f"{len(channels)} channels, {'finite' if finite else 'NOT finite'}")
    if not finite or len(channels) != len(reference):
        return None

    added = [added_rattle(c, dry, values) for c in channels]
    expected = [added_rattle(c, dry, values) for c in reference]

    window = int(HIT_WINDOW_SECONDS * rate)
    missing = []
    for hit in hits:
        got = max(rms_db(a[hit:hit + window]) for a in added)
        want = max(rms_db(e[hit:hit + window]) for e in expected)
        if not got >= want - HIT_TOLERANCE_DB:
            missing.append(f"{hit / rate:.2f} s: {got:.1f} dB, expected {want:.1f} dB")
    report.check(not missing, f"{label}: rattle after each of the {len(hits)} hits ({phase})", "; ".join(missing))

    level = rms_db([v for a in added for v in a])
    wanted = rms_db([v for e in expected for v in e])
    report.check(abs(level - wanted) <= LEVEL_TOLERANCE_DB,
                 f"{label}: rattle level within {LEVEL_TOLERANCE_DB:g} dB of ondravell-render ({phase})",
                 f"{level:.2f} dBFS, ondravell-render {wanted:.2f} dBFS")
    return added


def check_format(report, format_key, env, work, hits, rate, dry, references, drums_file, length):
    name = FORMATS[format_key]
    session_dir = os.path.join(work, "sessions", format_key)
    changes = ",".join(f"{pid}:{i}:{normalised(pid, CHANGES[pid])!r}:{CHANGES[pid]!r}"
                       for i, (pid, *_) in enumerate(PARAMETERS) if pid in CHANGES)
    script = os.path.join(HERE, "session.lua")

    steps = [("create", [script, "create", format_key, session_dir, "daw", drums_file, str(length), changes],
              lambda: shutil.rmtree(session_dir, ignore_errors=True)),
             ("reopen", [script, "reopen", format_key, session_dir, "daw", drums_file, str(length)], None)]
    if format_key == "LV2":
        # A session that the 1.0.0 bundle (JUCE's LV2 wrapper) saved with the same five
        # changes: it must reopen with those values and that sound.
        legacy_dir = os.path.join(work, "sessions", "LV2-1.0.0")
        steps.append(("reopen 1.0.0", [script, "reopen", format_key, legacy_dir, "daw", drums_file, str(length), "1.0.0"],
                      lambda: (shutil.rmtree(legacy_dir, ignore_errors=True),
                               shutil.copytree(LEGACY_LV2_SESSION, legacy_dir))))
    findings = []
    for step, args, cleanup in steps:
        output, code = run_ardour(env, args, f"{name}: {step}", report, cleanup)
        found = parse(output)
        errors = [f[1] for f in found if f[0] == "error"]
        for note in (f for f in found if f[0] == "note"):
            report.note(f"{name} {note[1]} ({note[2]}): {note[3]}")
        done = any(f[0] == "done" and f[1] == step.split()[0] for f in found)
        ok = code == 0 and done and not errors
        if not report.check(ok, f"{name}: session {step} step",
                            "" if ok else "; ".join(errors) or last_lines(output)):
            with open(os.path.join(work, f"{format_key}-{step}.log"), "w") as log:
                log.write(output)
            findings += found
            break
        findings += found

    for track in ("stereo", "mono"):
        label = f"{name} {track} track"
        channels = 2 if track == "stereo" else 1
        for phase in ("fresh", "changed", "reopened", "1.0.0"):
            inst = [f for f in findings if f[0] == "instances" and f[1] == track and f[2] == phase]
            if not inst:
                continue
            count, own_in, own_out, track_in, track_out = (int(v) for v in inst[0][3:8])
            if phase == "fresh":
                # A stereo track needs one stereo instance; on a mono track the
                # instance may be stereo (VST 2 is), as long as the track stays mono.
                ok = count == 1 and (track_in, track_out) == (channels, channels) \
                    and (channels == 1 or (own_in, own_out) == (2, 2))
                report.check(ok, f"{label}: one instance, {channels} in and {channels} out",
                             f"{count} instance(s) of {own_in} in, {own_out} out, fed {track_in}, giving {track_out}")
            check_parameters(report, label, findings, track, phase, format_key)
            added = check_sound(report, label, findings, track, phase, dry, references, hits, rate)
            if added is not None and track == "stereo":
                r = correlation(added[0], added[1])
                report.check(r >= CORRELATION_MINIMUM, f"{label}: left and right rattle from one chain ({phase})",
                             f"L/R correlation {r:.2f}")


# The preset loaded in Ardour (LV2: loading a VST3 preset from a headless Lua session
# hangs in Ardour 7.3, so the host-level tests load those).
LOADED_PRESET = "Lo-Fi Crunch"


def check_presets(report, env, work, format_key, renderer, dry, hits, rate, length):
    """Ardour lists every factory preset of the bank, by its name: the VST3 ones from
    the preset folder in the scratch home, the LV2 ones from the bundle. For the LV2
    one is loaded: the host then shows its values, and the bounce carries its sound."""
    name = FORMATS[format_key]
    with open(os.path.join(REPO, "presets", "factory.json")) as bank_file:
        bank = json.load(bank_file)["presets"]
    labels = [preset["name"] for preset in bank]
    session_dir = os.path.join(work, "sessions", format_key + "-presets")
    shutil.rmtree(session_dir, ignore_errors=True)
    load = format_key == "LV2"
    args = [os.path.join(HERE, "session.lua"), "presets", format_key, session_dir, "presets",
            os.path.join(work, "drums.f32"), str(length), "|".join(labels)] + ([LOADED_PRESET] if load else [])
    output, code = run_ardour(env, args, f"{name}: presets", report)
    findings = parse(output)
    found = {f[1]: f[2] for f in findings if f[0] == "preset" and len(f) >= 3}
    missing = [label for label in labels if not found.get(label)]
    done = any(f[0] == "done" and f[1] == "presets" for f in findings)
    report.check(code == 0 and done and not missing,
                 f"{name}: Ardour lists the {len(labels)} factory presets",
                 ("missing: " + ", ".join(missing)) if missing else ("" if done else last_lines(output)))
    if not load or not done:
        return

    values = dict(next(p for p in bank if p["name"] == LOADED_PRESET)["values"])
    params = [f for f in findings if f[0] == "parameter" and f[2] == "preset"]
    wrong = [f"{pid} {float(f[5]):g} (preset {values[pid]:g})" for (pid, *_), f in zip(PARAMETERS, params)
             if abs(float(f[5]) - values[pid]) > VALUE_TOLERANCE * max(1.0, abs(values[pid]))]
    report.check(len(params) == len(PARAMETERS) and not wrong,
                 f"{name}: loading \"{LOADED_PRESET}\" sets the twelve values", "; ".join(wrong))

    reference = os.path.join(work, "render-preset.wav")
    subprocess.run([renderer, "--quiet", "--seed", "1", "--bits", "32f", "--tail", str(TAIL_SECONDS),
                    "--preset", LOADED_PRESET, os.path.join(work, "drums-stereo.wav"), reference], check=True)
    check_sound(report, f"{name} stereo track", findings, "stereo", "preset", dry,
                {("stereo", "preset"): read_wav(reference)[1]}, hits, rate, values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--formats", default="VST3,VST,LV2")
    parser.add_argument("--vst3-presets", help="folder of the VST3 factory presets, installed into the scratch home")
    args = parser.parse_args()

    artefacts = os.path.abspath(args.artefacts)
    work = os.path.abspath(args.work)
    home = os.path.join(work, "home")
    os.makedirs(work, exist_ok=True)
    report = Report()

    rate, samples, hits = make_drums(work)
    length = len(samples) + int(TAIL_SECONDS * rate)
    references = {}
    for layout in ("stereo", "mono"):
        for phase in ("fresh", "changed"):
            references[(layout, phase)] = render(args.render, work, layout, phase)
        references[(layout, "reopened")] = references[(layout, "changed")]
        references[(layout, "1.0.0")] = references[(layout, "changed")]
    dry = samples

    prepare_home(home, artefacts, work, args.vst3_presets)
    env = ardour_environment(home, artefacts, work)
    scan_vst(env, work, home, report)

    for format_key in args.formats.split(","):
        check_format(report, format_key, env, work, hits, rate, dry, references,
                     os.path.join(work, "drums.f32"), length)

    for format_key in args.formats.split(","):
        if format_key == "LV2" or (format_key == "VST3" and args.vst3_presets):
            check_presets(report, env, work, format_key, args.render, dry, hits, rate, length)

    print(f"daw: {report.passed} passed, {report.failed} failed", flush=True)
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
