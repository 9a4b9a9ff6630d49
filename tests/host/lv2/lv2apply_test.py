#!/usr/bin/env python3
"""The built LV2 bundle in lv2apply (Debian's lilv-utils), a host with no JUCE in it.

    lv2apply_test.py --lv2-dir DIR --render PATH --work DIR

DIR holds Ondravell.lv2. A recording of the demo's drums goes through the plug-in
with five controls set on lv2apply's command line; the output must be finite, show
rattle after every hit, and carry as much rattle as ondravell-render adds with the
same settings (within 0.5 dB). Prints one line per check; exits 1 if one failed.
"""

import argparse
import importlib.util
import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DAW_HELPERS = importlib.util.spec_from_file_location("daw", os.path.join(HERE, "..", "..", "daw", "run.py"))
daw = importlib.util.module_from_spec(DAW_HELPERS)
DAW_HELPERS.loader.exec_module(daw)

SETTINGS = {"RELEASE": 250.0, "WET": 0.5, "ROOM_SIZE": 0.4, "MIX": 0.3, "LP_POST": 5000.0}
LEVEL_TOLERANCE_DB = 0.5


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lv2-dir", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    report = daw.Report()
    rate, samples, hits = daw.make_drums(work)
    source = os.path.join(work, "drums-stereo.wav")

    env = dict(os.environ)
    env["LV2_PATH"] = os.path.abspath(args.lv2_dir)
    applied = os.path.join(work, "lv2apply.wav")
    command = ["lv2apply", "-i", source, "-o", applied]
    for key, value in SETTINGS.items():
        command += ["-c", key, repr(value)]
    command.append(daw.LV2_URI)
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=600)
    if not report.check(result.returncode == 0, "lv2apply loads the bundle and renders the drums",
                        (result.stdout + result.stderr).strip()[-400:]):
        return 1

    rendered = os.path.join(work, "render.wav")
    render = [args.render, "--quiet", "--seed", "1", "--bits", "32f", "--tail", "0"]
    for key, value in SETTINGS.items():
        render += ["--set", f"{key}={value!r}"]
    subprocess.run(render + [source, rendered], check=True)

    values = daw.settings("changed")
    values.update(SETTINGS)
    output = daw.read_wav(applied)[1]
    reference = daw.read_wav(rendered)[1]

    finite = all(math.isfinite(v) for c in output for v in c)
    report.check(finite and len(output) == 2, "finite stereo output", f"{len(output)} channels")
    if not finite:
        return 1

    added = [daw.added_rattle(c, samples, values) for c in output]
    expected = [daw.added_rattle(c, samples, values) for c in reference]
    window = int(daw.HIT_WINDOW_SECONDS * rate)
    missing = []
    for hit in hits:
        got = max(daw.rms_db(a[hit:hit + window]) for a in added)
        want = max(daw.rms_db(e[hit:hit + window]) for e in expected)
        if not got >= want - daw.HIT_TOLERANCE_DB:
            missing.append(f"{hit / rate:.2f} s: {got:.1f} dB, expected {want:.1f} dB")
    report.check(not missing, f"rattle after each of the {len(hits)} hits", "; ".join(missing))

    level = daw.rms_db([v for a in added for v in a])
    wanted = daw.rms_db([v for e in expected for v in e])
    report.check(abs(level - wanted) <= LEVEL_TOLERANCE_DB,
                 f"rattle level within {LEVEL_TOLERANCE_DB:g} dB of ondravell-render",
                 f"{level:.2f} dBFS, ondravell-render {wanted:.2f} dBFS")

    print(f"lv2apply: {report.passed} passed, {report.failed} failed", flush=True)
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
