#!/usr/bin/env python3
"""The built CLAP plug-in in Debian's Qtractor 0.9.31, a CLAP host with no JUCE in it.

    qtractor_clap_test.py --clap-dir DIR --work DIR

DIR holds Ondravell.clap. Run at an X display (CTest runs it under xvfb-run). On a
JACK server of its own (the dummy driver, a private server name), Qtractor opens a
session from its command line, as a user opens one: an audio track with the plug-in
inserted, found through CLAP_PATH, whose saved state moves two values. Qtractor then
saves the session (Ctrl+S, sent with xdotool), and the saved session must hold the
plug-in on the track, its twelve parameters with their names and the moved values,
and the plug-in's own state, which it can only have written if Qtractor made, loaded
and asked the instance. Where the machine has no ALSA sequencer (/dev/snd/seq),
Qtractor's engine does not start and it says so in a dialog, which the test closes
as a user would; the plug-in is made and kept all the same.
Prints one line per check; exits 1 if one failed.
"""

import argparse
import base64
import importlib.util
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DAW_HELPERS = importlib.util.spec_from_file_location("daw", os.path.join(HERE, "..", "..", "daw", "run.py"))
daw = importlib.util.module_from_spec(DAW_HELPERS)
DAW_HELPERS.loader.exec_module(daw)

MOVED = {"MIX": 0.5, "WET": 0.25}
START_SECONDS = 60
SAVE_SECONDS = 30


def state_blob(xml_text):
    """The plug-in's saved state: magic, little-endian length, the text, a zero byte."""
    text = xml_text.encode()
    return b"VC2!" + struct.pack("<I", len(text)) + text + b"\0"


def qt_compressed_base64(data):
    """Qtractor keeps a CLAP state as Qt's qCompress (big-endian length, zlib) in base64."""
    return base64.b64encode(struct.pack(">I", len(data)) + zlib.compress(data)).decode()


def qt_uncompressed(text):
    data = base64.b64decode("".join(text.split()))
    return zlib.decompress(data[4:])


def write_session(path, clap_file, blob):
    folder = os.path.dirname(path)
    session = f"""<!DOCTYPE qtractorSession>
<session name="ondravell" version="Qtractor 0.9.31">
 <properties>
  <directory>{folder}</directory>
  <sample-rate>48000</sample-rate>
  <tempo>120</tempo>
 </properties>
 <devices>
  <audio-engine>
   <audio-bus name="Master" mode="duplex">
    <channels>2</channels>
    <auto-connect>1</auto-connect>
   </audio-bus>
  </audio-engine>
 </devices>
 <tracks>
  <track type="audio" name="Drums">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
   </properties>
   <plugins>
    <plugin type="CLAP">
     <filename>{clap_file}</filename>
     <index>0</index>
     <label>Ondravell</label>
     <activated>1</activated>
     <configs>
      <config key="state">{qt_compressed_base64(blob)}</config>
     </configs>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
"""
    with open(path, "w") as f:
        f.write(session)


def windows(pid):
    """The shown top-level windows of a process, as (id, name)."""
    found = []
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", ""],
                            capture_output=True, text=True)
    for window in result.stdout.split():
        name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout.strip()
        found.append((window, name))
    return found


def press(window, keys):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], capture_output=True)
    subprocess.run(["xdotool", "key", "--window", window, keys], capture_output=True)


def stop(process, grace=10):
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--clap-dir", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    for tool in ("qtractor", "jackd", "jack_wait", "xdotool"):
        if shutil.which(tool) is None:
            print(f"qtractor: {tool} is missing (scripts/install-deps.sh installs it)")
            return 1
    if not os.environ.get("DISPLAY"):
        print("qtractor: no X display (run under xvfb-run)")
        return 1

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    home, runtime, folder = (os.path.join(work, name) for name in ("home", "runtime", "session"))
    for path in (home, runtime, folder):
        os.makedirs(path)
    os.chmod(runtime, 0o700)

    clap_dir = os.path.abspath(args.clap_dir)
    clap_file = os.path.join(clap_dir, "Ondravell.clap")
    session = os.path.join(folder, "ondravell.qtr")
    moved = " ".join(f'{key}="{value!r}"' for key, value in MOVED.items())
    write_session(session, clap_file, state_blob(f"<ONDRAVELL {moved}/>"))

    report = daw.Report()
    server = f"ondravell-qtractor-{os.getpid()}"
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, CLAP_PATH=clap_dir,
               JACK_DEFAULT_SERVER=server, JACK_NO_START_SERVER="1")

    jackd = qtractor = None
    jackd_log = open(os.path.join(work, "jackd.log"), "w")
    qtractor_log = open(os.path.join(work, "qtractor.log"), "w")
    try:
        jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"],
                                 stdout=jackd_log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        waited = subprocess.run(["jack_wait", "-s", server, "-w", "-t", "15"], capture_output=True, text=True)
        if not report.check(waited.returncode == 0, "a JACK server of the test's own (dummy driver) runs",
                            "" if waited.returncode == 0 else waited.stdout + waited.stderr):
            return 1

        saved_before = os.path.getmtime(session)
        qtractor = subprocess.Popen(["qtractor", session], env=env, stdout=qtractor_log, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL)

        # Qtractor opens the session, after telling in a dialog that its engine could not start
        # where there is no ALSA sequencer: the dialog is closed as a user closes it.
        engine_message = False
        main_window = None
        deadline = time.time() + START_SECONDS
        while time.time() < deadline and qtractor.poll() is None:
            shown = windows(qtractor.pid)
            for window, name in shown:
                if name.startswith("Error"):
                    engine_message = True
                    press(window, "Return")
            main = [w for w, name in shown if name.startswith(session)]
            if main and not any(name.startswith("Error") for _, name in shown):
                main_window = main[0]
                break
            time.sleep(0.5)

        if not report.check(main_window is not None, "Qtractor opens the session with the plug-in on a track",
                            "" if main_window else f"windows: {windows(qtractor.pid) if qtractor.poll() is None else 'Qtractor ended'}"):
            return 1
        print("qtractor: its audio/MIDI engine " + ("did not start (the dialog said so; no ALSA sequencer here)"
                                                   if engine_message else "started"), flush=True)

        with open(f"/proc/{qtractor.pid}/maps") as maps:
            loaded = clap_file in maps.read()
        report.check(loaded, "Qtractor loaded the built Ondravell.clap through CLAP_PATH")

        # The user saves the session: Ctrl+S. Qtractor saves a session it holds as changed,
        # which it does once it has connected the master bus on opening it.
        deadline = time.time() + SAVE_SECONDS
        while time.time() < deadline and os.path.getmtime(session) == saved_before:
            press(main_window, "ctrl+s")
            time.sleep(2)
        if not report.check(os.path.getmtime(session) != saved_before, "Qtractor saves the session (Ctrl+S)"):
            return 1
    finally:
        stop(qtractor)
        stop(jackd)
        jackd_log.close()
        qtractor_log.close()

    plugins = ElementTree.parse(session).getroot().findall("./tracks/track/plugins/plugin")
    clap = [p for p in plugins if p.get("type") == "CLAP"]
    if not report.check(len(clap) == 1, "the saved track holds one CLAP plug-in", f"{len(plugins)} plug-ins"):
        return 1
    plugin = clap[0]
    report.check(plugin.findtext("filename") == clap_file and plugin.findtext("label") == "Ondravell",
                 "it is Ondravell, from the built file", f"{plugin.findtext('filename')}, {plugin.findtext('label')}")
    report.check(plugin.findtext("activated") == "1", "it is active on the track")

    # The parameters as Qtractor lists them, by their CLAP index, in plain units.
    params = {int(p.get("index")): (p.get("name"), float(p.text)) for p in plugin.findall("./params/param")}
    expected = {i: (name, MOVED.get(key, initial)) for i, (key, name, _, _, initial, _) in enumerate(daw.PARAMETERS)}
    wrong = [f"{i}: {params.get(i)} instead of {want}" for i, want in expected.items()
             if i not in params or params[i][0] != want[0] or abs(params[i][1] - want[1]) > 1e-4 * max(1.0, abs(want[1]))]
    report.check(len(params) == 12 and not wrong, "the twelve parameters with their names, the moved ones moved",
                 "; ".join(wrong) or f"{len(params)} parameters")

    # The state Qtractor asked the plug-in for: the whole blob, with the moved values.
    state = plugin.find("./configs/config[@key='state']")
    blob = qt_uncompressed(state.text) if state is not None and state.text else b""
    text = blob[8:-1].decode(errors="replace") if blob.startswith(b"VC2!") else ""
    attributes = dict(re.findall(r'(\w+)="([^"]*)"', text))
    report.check(len(attributes) == 12 and all(abs(float(attributes.get(k, "nan")) - v) < 1e-6 for k, v in MOVED.items())
                 and len(blob) == 8 + struct.unpack("<I", blob[4:8])[0] + 1,
                 "the plug-in's own state, written by the instance Qtractor made, with the moved values", text[:200])

    print(f"qtractor: {report.passed} passed, {report.failed} failed", flush=True)
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
