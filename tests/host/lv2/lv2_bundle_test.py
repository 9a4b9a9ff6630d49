#!/usr/bin/env python3
"""The built LV2 bundle's descriptions, read as any LV2 host reads them.

    lv2_bundle_test.py --bundle DIR

lv2_validate (Debian's lv2-dev) must report no error; then every file is read
through sordi (a Turtle reader with no JUCE and nothing of ours in it) and the
description checked against the parameter table: four audio ports, then twelve
control inputs in host order with the parameters' ids, names, plain ranges,
defaults, units and scales; a plug-in class and a licence; the factory bank's
presets; an X11 UI and the features it needs. Prints one line per check; exits 1
if one failed.
"""

import argparse
import importlib.util
import json
import os
import re
import subprocess
import sys
from collections import defaultdict

HERE = os.path.dirname(os.path.abspath(__file__))
DAW_HELPERS = importlib.util.spec_from_file_location("daw", os.path.join(HERE, "..", "..", "daw", "run.py"))
daw = importlib.util.module_from_spec(DAW_HELPERS)
DAW_HELPERS.loader.exec_module(daw)

LV2 = "http://lv2plug.in/ns/lv2core#"
UI = "http://lv2plug.in/ns/extensions/ui#"
RDF_TYPE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"
XSD = "http://www.w3.org/2001/XMLSchema#"
UNITS = {"ms": "http://lv2plug.in/ns/extensions/units#ms",
         "Hz": "http://lv2plug.in/ns/extensions/units#hz",
         "dB": "http://lv2plug.in/ns/extensions/units#db"}
LOGARITHMIC = "http://lv2plug.in/ns/ext/port-props#logarithmic"
TRIPLE = re.compile(r'^(<[^>]*>|_:\S+)\s+<([^>]*)>\s+(<[^>]*>|_:\S+|"(?:[^"\\]|\\.)*"(?:\^\^<[^>]*>|@\S+)?)\s*\.$')


def read_triples(path):
    """Every statement of a Turtle file, as (subject, predicate, object) texts."""
    base = "file://" + os.path.abspath(path)
    result = subprocess.run(["sordi", "-i", "turtle", "-o", "ntriples", path, base],
                            capture_output=True, text=True, check=True)
    triples = []
    for line in result.stdout.splitlines():
        match = TRIPLE.match(line.strip())
        if match:
            # Blank nodes are named afresh in every file: keep each file's apart.
            name = lambda node: node.replace("_:", "_:" + os.path.basename(path) + "-", 1) if node.startswith("_:") else node
            triples.append((name(match.group(1)), match.group(2), name(match.group(3))))
    return triples


def literal(text):
    """A literal's value and datatype (None for a URI or a blank node)."""
    match = re.match(r'^"((?:[^"\\]|\\.)*)"(?:\^\^<([^>]*)>)?', text)
    return (match.group(1), match.group(2)) if match else (None, None)


PSET = "http://lv2plug.in/ns/ext/presets#"
RDFS = "http://www.w3.org/2000/01/rdf-schema#"


def check_presets(report, about, triples):
    """The factory bank as the bundle's presets: each with its name as label, its
    description as comment (Ardour lists only presets with one as factory presets),
    and the bank's values on the controls' symbols. No preset without a name."""
    with open(os.path.join(HERE, "..", "..", "..", "presets", "factory.json")) as bank_file:
        bank = json.load(bank_file)["presets"]
    presets = [s for s, p, o in triples if p == RDF_TYPE and o == "<" + PSET + "Preset>"]
    by_label = {}
    for subject in set(presets):
        labels = [literal(l)[0] for l in about[subject].get(RDFS + "label", [])]
        by_label[labels[0] if labels else ""] = about[subject]
    report.check(sorted(by_label) == sorted(p["name"] for p in bank),
                 f"the bundle's presets are the bank's {len(bank)}, each with its name", ", ".join(sorted(by_label)))
    wrong = []
    for preset in bank:
        found = by_label.get(preset["name"])
        if found is None:
            continue
        comment = [literal(c)[0] for c in found.get(RDFS + "comment", [])]
        if comment != [preset["description"]]:
            wrong.append(f"{preset['name']}: comment {comment}")
        values = {}
        for node in found.get(LV2 + "port", []):
            symbol = literal(about[node][LV2 + "symbol"][0])[0]
            values[symbol] = float(literal(about[node][PSET + "value"][0])[0])
        for pid, value in preset["values"].items():
            if pid not in values or abs(values[pid] - float(value)) > 1e-9 * max(1.0, abs(float(value))):
                wrong.append(f"{preset['name']}: {pid} {values.get(pid)} (bank {value})")
    report.check(not wrong, "each preset carries the bank's description and values", "; ".join(wrong))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bundle", required=True)
    args = parser.parse_args()
    bundle = os.path.abspath(args.bundle)
    report = daw.Report()
    files = sorted(os.path.join(bundle, f) for f in os.listdir(bundle) if f.endswith(".ttl"))

    validated = subprocess.run(["lv2_validate"] + files, capture_output=True, text=True)
    output = validated.stdout + validated.stderr
    report.check(validated.returncode == 0 and re.search(r"Found 0 errors", output) is not None
                 and "error:" not in output,
                 "lv2_validate reports nothing", " | ".join(l for l in output.splitlines() if "rror" in l)[-600:])

    triples = [t for f in files for t in read_triples(f)]
    about = defaultdict(lambda: defaultdict(list))
    for s, p, o in triples:
        about[s][p].append(o)

    plugin = about["<" + daw.LV2_URI + ">"]
    types = plugin[RDF_TYPE]
    report.check("<" + LV2 + "Plugin>" in types and any(t.startswith("<" + LV2) and t != "<" + LV2 + "Plugin>" for t in types),
                 "the plug-in is an lv2:Plugin of a class that says what it does", ", ".join(types))
    report.check(bool(plugin["http://usefulinc.com/ns/doap#license"]), "the description names a licence")
    # LV2 takes a minor version of 0, or an odd minor or micro, for a development build.
    minor = int(literal(plugin[LV2 + "minorVersion"][0])[0]) if plugin[LV2 + "minorVersion"] else 0
    micro = int(literal(plugin[LV2 + "microVersion"][0])[0]) if plugin[LV2 + "microVersion"] else 1
    with open(os.path.join(HERE, "..", "..", "..", "CMakeLists.txt")) as cmake:
        major_, minor_, patch_ = map(int, re.search(r"project \(Ondravell VERSION (\d+)\.(\d+)\.(\d+)", cmake.read()).groups())
    report.check(minor > 0 and minor % 2 == 0 and micro % 2 == 0 and (minor, micro) == (100 * major_ + 2 * minor_, 2 * patch_),
                 "a stable release version (even, non-zero minor; even micro), mapped from the project's",
                 f"{minor}.{micro} for {major_}.{minor_}.{patch_}")
    check_presets(report, about, triples)

    ports = {}
    for node in plugin[LV2 + "port"]:
        index = int(literal(about[node][LV2 + "index"][0])[0])
        ports[index] = about[node]

    report.check(sorted(ports) == list(range(8 + len(daw.PARAMETERS))),
                 "four audio ports, twelve controls, two event ports and two readouts, numbered", str(sorted(ports)))
    # Where the 1.0.0 bundle had the host's switches, optional event ports: a session
    # that restores its controls by index sets nothing there, and hosts that take
    # values by position (counting every control port) take the twelve in order.
    ATOM = "http://lv2plug.in/ns/ext/atom#"
    wrong = [f"{i}" for i, direction in ((7, "InputPort"), (8, "OutputPort"))
             if "<" + ATOM + "AtomPort>" not in ports.get(i, {}).get(RDF_TYPE, []) or "<" + LV2 + direction + ">" not in ports[i][RDF_TYPE]
             or "<" + LV2 + "connectionOptional>" not in ports[i].get(LV2 + "portProperty", [])]
    report.check(not wrong, "optional event ports at 7 and 8, where the 1.0.0 bundle had its switches", ", ".join(wrong))
    controls = [i for i in sorted(ports) if "<" + LV2 + "ControlPort>" in ports[i].get(RDF_TYPE, [])]
    inputs = [i for i in controls if "<" + LV2 + "InputPort>" in ports[i][RDF_TYPE]]
    readouts = [(i, literal(ports[i][LV2 + "symbol"][0])[0]) for i in controls if i not in inputs]
    report.check(inputs == controls[:len(daw.PARAMETERS)] and len(inputs) == len(daw.PARAMETERS)
                 and readouts == [(18, "rattle_level"), (19, "latency")]
                 and ports[19].get(LV2 + "designation") == ["<" + LV2 + "latency>"],
                 "twelve control inputs first, then the meter and the latency as outputs",
                 f"inputs {inputs}, outputs {readouts}")
    switches = [i for i in sorted(ports) for d in ports[i].get(LV2 + "designation", [])
                if d in ("<" + LV2 + "enabled>", "<" + LV2 + "freeWheeling>")]
    report.check(not switches, "no host switch among the ports", str(switches))
    control_ports = [i for i in sorted(ports) if i >= 4 and i not in (7, 8)]
    audio = [("audio_in_1", "InputPort"), ("audio_in_2", "InputPort"), ("audio_out_1", "OutputPort"), ("audio_out_2", "OutputPort")]
    wrong = [f"{i}" for i, (symbol, direction) in enumerate(audio)
             if literal(ports.get(i, {}).get(LV2 + "symbol", ['""'])[0])[0] != symbol
             or "<" + LV2 + direction + ">" not in ports[i][RDF_TYPE] or "<" + LV2 + "AudioPort>" not in ports[i][RDF_TYPE]]
    report.check(not wrong, "audio in 1/2 and out 1/2 as before", ", ".join(wrong))

    wrong = []
    for index, (pid, name, low, high, initial, logarithmic) in zip(control_ports, daw.PARAMETERS):
        port = ports.get(index)
        if port is None:
            wrong.append(f"{pid}: missing")
            continue
        if "<" + LV2 + "ControlPort>" not in port[RDF_TYPE] or "<" + LV2 + "InputPort>" not in port[RDF_TYPE]:
            wrong.append(f"{pid}: not a control input")
        if literal(port[LV2 + "symbol"][0])[0] != pid or literal(port[LV2 + "name"][0])[0] != name:
            wrong.append(f"{pid}: symbol or name {port[LV2 + 'symbol']} {port[LV2 + 'name']}")
        for key, want in (("minimum", low), ("maximum", high), ("default", initial)):
            value, datatype = literal(port.get(LV2 + key, ['""'])[0])
            value = value or "nan"
            if datatype not in (XSD + "decimal", XSD + "double", XSD + "float") or abs(float(value) - want) > 1e-6 * max(1.0, abs(want)):
                wrong.append(f"{pid}: {key} {value} ({datatype})")
        unit = dict(daw.UNITS)[pid]
        declared = port.get("http://lv2plug.in/ns/extensions/units#unit", [])
        if declared != (["<" + UNITS[unit] + ">"] if unit in UNITS else []):
            wrong.append(f"{pid}: unit {declared}")
        if (("<" + LOGARITHMIC + ">") in port.get(LV2 + "portProperty", [])) != logarithmic:
            wrong.append(f"{pid}: scale")
    report.check(not wrong, "the twelve controls in host order: ids, names, plain ranges and defaults as floats, units, log scale",
                 "; ".join(wrong))

    ui_uri = "<" + daw.LV2_URI + "#ui>"
    report.check(plugin[UI + "ui"] == [ui_uri], "the plug-in names its UI")
    ui = about[ui_uri]
    required = set(ui[LV2 + "requiredFeature"])
    report.check("<" + UI + "X11UI>" in ui[RDF_TYPE]
                 and {"<" + UI + "parent>", "<" + UI + "idleInterface>", "<http://lv2plug.in/ns/ext/instance-access>"} <= required
                 and ("<" + UI + "idleInterface>") in ui[LV2 + "extensionData"],
                 "an X11 UI, embedded, driven through the idle interface, reaching its instance",
                 ", ".join(sorted(required)))

    print(f"lv2 bundle: {report.passed} passed, {report.failed} failed", flush=True)
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
