#!/usr/bin/env python3
"""The built LV2 bundle in Debian's LV2 hosts that know nothing of JUCE or of the
LV2 host switches: GStreamer's lv2 element, ecasound and lv2file.

    lv2_hosts_test.py --lv2-dir DIR --render PATH --work DIR [--hosts gstreamer,ecasound,lv2file]

DIR holds Ondravell.lv2; several folders, separated by ":", are searched in that
order, as lilv searches LV2_PATH (the package test gives a copy in ~/.lv2 and the
package's system folder). Each host renders the demo's drums through the plug-in
the way a new user would try it: GStreamer with no property set, ecasound with
the URI alone (ecasound then sets every control to 0, which the plug-in takes as
nothing set: its defaults) and with the twelve values in the README's order,
lv2file with a factory preset. The output must be finite, carry rattle after every hit, and as
much rattle as ondravell-render adds with the values the host set (within 0.5 dB,
measured on what the chain added). gst-inspect-1.0 must show the twelve
parameters as the element's settable properties, with their ranges and
defaults. Prints one line per check; exits 1 if one failed.
"""

import argparse
import importlib.util
import json
import math
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DAW_HELPERS = importlib.util.spec_from_file_location("daw", os.path.join(HERE, "..", "..", "daw", "run.py"))
daw = importlib.util.module_from_spec(DAW_HELPERS)
DAW_HELPERS.loader.exec_module(daw)

LEVEL_TOLERANCE_DB = 0.5
DEFAULTS = {p[0]: p[4] for p in daw.PARAMETERS}
# The values a user types after the URI, in the README's (the host's) order.
ECASOUND_VALUES = dict(DEFAULTS, **daw.CHANGES)
PRESET = "Tight Funk Snare"


class Drums:
    def __init__(self, work):
        self.work = work
        self.rate, self.samples, self.hits = daw.make_drums(work)
        self.stereo = os.path.join(work, "drums-stereo.wav")


def run(command, env, report, what):
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=600)
    ok = report.check(result.returncode == 0, what, (result.stdout + result.stderr).strip()[-400:])
    return result if ok else None


def render_reference(render, drums, name, values=None, preset=None):
    out = os.path.join(drums.work, f"render-{name}.wav")
    command = [render, "--quiet", "--seed", "1", "--bits", "32f", "--tail", "0"]
    if preset:
        command += ["--preset", preset]
    for key, value in (values or {}).items():
        command += ["--set", f"{key}={value!r}"]
    subprocess.run(command + [drums.stereo, out], check=True)
    return daw.read_wav(out)[1]


def read_preset_values(name):
    with open(os.path.join(HERE, "..", "..", "..", "presets", "factory.json")) as bank:
        for preset in json.load(bank)["presets"]:
            if preset["name"] == name:
                return {k: float(v) for k, v in preset["values"].items()}
    raise SystemExit(f"no preset {name} in the factory bank")


def compare_rattle(report, label, output_path, reference, drums, values):
    output = daw.read_wav(output_path)[1]
    finite = all(math.isfinite(v) for c in output for v in c)
    if not report.check(finite and len(output) == 2, f"{label}: finite stereo output", f"{len(output)} channels"):
        return
    added = [daw.added_rattle(c, drums.samples, values) for c in output]
    expected = [daw.added_rattle(c, drums.samples, values) for c in reference]
    level = daw.rms_db([v for a in added for v in a])
    wanted = daw.rms_db([v for e in expected for v in e])
    print(f"MEASURE  {label}: rattle {level:.2f} dBFS, ondravell-render {wanted:.2f} dBFS", flush=True)
    window = int(daw.HIT_WINDOW_SECONDS * drums.rate)
    missing = []
    for hit in drums.hits:
        got = max(daw.rms_db(a[hit:hit + window]) for a in added)
        want = max(daw.rms_db(e[hit:hit + window]) for e in expected)
        if not got >= want - daw.HIT_TOLERANCE_DB:
            missing.append(f"{hit / drums.rate:.2f} s: {got:.1f} dB, expected {want:.1f} dB")
    report.check(not missing, f"{label}: rattle after each of the {len(drums.hits)} hits", "; ".join(missing))
    report.check(abs(level - wanted) <= LEVEL_TOLERANCE_DB,
                 f"{label}: rattle level within {LEVEL_TOLERANCE_DB:g} dB of ondravell-render",
                 f"{level:.2f} dBFS, ondravell-render {wanted:.2f} dBFS")


# ---------------------------------------------------------------------------
# GStreamer

GST_PROPERTY = re.compile(r"^  (\S+)\s+: (.*)$")
GST_RANGE = re.compile(r"Float\. Range:\s*(\S+)\s*-\s*(\S+)\s*Default:\s*(\S+)")


def gst_properties(text):
    """The element's properties from gst-inspect-1.0: name to (flags, range and default)."""
    properties, current = {}, None
    for line in text.splitlines():
        match = GST_PROPERTY.match(line)
        if match and not line.startswith("   "):
            current = match.group(1)
            properties[current] = {"flags": "", "range": None}
            continue
        if current is None:
            continue
        if "flags:" in line:
            properties[current]["flags"] = line.split("flags:", 1)[1].strip()
        found = GST_RANGE.search(line)
        if found:
            properties[current]["range"] = tuple(float(v) for v in found.groups())
    return properties


def check_gstreamer(report, args, drums, env):
    env = dict(env, GST_REGISTRY=os.path.join(drums.work, "gst-registry.bin"))
    listed = subprocess.run(["gst-inspect-1.0", "lv2"], env=env, capture_output=True, text=True)
    elements = re.findall(r"^\s*(\S*ondravell\S*):", listed.stdout, re.MULTILINE)
    if not report.check(len(elements) == 1, "GStreamer: the lv2 element lists the plug-in", listed.stdout.strip()[-300:]):
        return
    element = elements[0]

    inspected = subprocess.run(["gst-inspect-1.0", element], env=env, capture_output=True, text=True)
    properties = gst_properties(inspected.stdout)
    # GStreamer's own properties (name, parent, qos) are writable too; the element
    # names the plug-in's after the port symbols.
    own = ("name", "parent", "qos")
    settable = [n for n, p in properties.items() if "writable" in p["flags"] and n not in own]
    readable = [n for n, p in properties.items() if "writable" not in p["flags"] and n not in own]
    wanted = [pid.replace("_", "-") for pid, *_ in daw.PARAMETERS]
    report.check(sorted(settable) == sorted(wanted), "GStreamer: exactly the twelve parameters are settable properties",
                 ", ".join(settable))
    report.check(sorted(readable) == ["latency", "rattle-level"], "GStreamer: the meter and the latency are read-only",
                 ", ".join(readable))
    wrong = []
    for pid, _, low, high, initial, _ in daw.PARAMETERS:
        found = properties.get(pid.replace("_", "-"), {}).get("range")
        if found is None or any(abs(a - b) > 1e-4 * max(1.0, abs(b)) for a, b in zip(found, (low, high, initial))):
            wrong.append(f"{pid} {found}")
    report.check(not wrong, "GStreamer: their ranges and defaults", "; ".join(wrong))

    out = os.path.join(drums.work, "gstreamer.wav")
    pipeline = ["gst-launch-1.0", "-q", "filesrc", f"location={drums.stereo}", "!", "wavparse", "!", "audioconvert",
                "!", element, "!", "audioconvert", "!", "audio/x-raw,format=F32LE", "!", "wavenc",
                "!", "filesink", f"location={out}"]
    if run(pipeline, env, report, "GStreamer: gst-launch-1.0 renders the drums with no property set"):
        compare_rattle(report, "GStreamer (defaults)", out, render_reference(args.render, drums, "defaults"), drums, DEFAULTS)


# ---------------------------------------------------------------------------
# ecasound

ECASOUND_PARAMETER = re.compile(r"\[(\d+)\] ([^\[]+?) (-?[\d.]+(?:e[-+]?\d+)?|-?inf|nan)(?=,|$)")


def ecasound_values(effect, drums, env):
    """The values ecasound hands the plug-in's controls, as its cop-status lists them
    (it sets every control the user leaves out to 0, whatever the description's default)."""
    listed = subprocess.run(["ecasound", "-c", "-i", drums.stereo, "-o", "null", effect], input="cop-status\nquit\n",
                            env=env, capture_output=True, text=True, timeout=60)
    text = " ".join(line.strip().lstrip(".").strip() for line in listed.stdout.splitlines())
    by_name = {name.strip(): float(value) for _, name, value in ECASOUND_PARAMETER.findall(text)}
    return {pid: by_name[name] for pid, name, *_ in daw.PARAMETERS if name in by_name}


def check_ecasound(report, args, drums, env):
    for name, given in (("URI alone", None), ("twelve values in order", ECASOUND_VALUES)):
        out = os.path.join(drums.work, f"ecasound-{len(given or {})}.wav")
        effect = "-elv2:" + ",".join([daw.LV2_URI] + ([repr(given[pid]) for pid, *_ in daw.PARAMETERS] if given else []))
        used = ecasound_values(effect, drums, env)
        if not report.check(sorted(used) == sorted(DEFAULTS) and (given is None or used == given),
                            f"ecasound: with the {name}, its controls are the twelve parameters in order",
                            ", ".join(f"{k}={v:g}" for k, v in used.items())):
            continue
        command = ["ecasound", "-q", "-f:f32_le,2," + str(drums.rate), "-i", drums.stereo, "-o", out, effect]
        # Every control at 0 is a host that set nothing: the plug-in keeps its defaults.
        runs = DEFAULTS if all(v == 0.0 for v in used.values()) else used
        if run(command, env, report, f"ecasound: -elv2 with the {name} renders the drums"):
            compare_rattle(report, f"ecasound ({name})", out,
                           render_reference(args.render, drums, f"ecasound-{len(given or {})}", runs), drums, runs)


# ---------------------------------------------------------------------------
# lv2file

def check_lv2file(report, args, drums, env):
    out = os.path.join(drums.work, "lv2file.wav")
    command = ["lv2file", "-i", drums.stereo, "-o", out, "-P", PRESET, "--ignore-clipping", daw.LV2_URI]
    if run(command, env, report, f"lv2file: renders the drums with the preset \"{PRESET}\" (-P)"):
        compare_rattle(report, f"lv2file ({PRESET})", out, render_reference(args.render, drums, "preset", preset=PRESET),
                       drums, dict(DEFAULTS, **read_preset_values(PRESET)))


HOSTS = {"gstreamer": check_gstreamer, "ecasound": check_ecasound, "lv2file": check_lv2file}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lv2-dir", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--hosts", default=",".join(HOSTS))
    args = parser.parse_args()

    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    report = daw.Report()
    drums = Drums(work)
    lv2_path = ":".join(os.path.abspath(d) for d in args.lv2_dir.split(":"))
    env = dict(os.environ, LV2_PATH=lv2_path, HOME=work)
    for host in args.hosts.split(","):
        HOSTS[host](report, args, drums, env)

    print(f"lv2 hosts: {report.passed} passed, {report.failed} failed", flush=True)
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
