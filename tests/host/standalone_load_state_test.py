#!/usr/bin/env python3
"""The built standalone application's "Load a saved state..." as a user takes it:
at the X display (an X server of its own, from xvfb-run, without a window manager),
the real pointer and keyboard (xdotool, through XTest)
open the Options menu, choose the item, type the file's path into the file chooser
and open it, answer the message box if one comes, and close the window, on which
the application keeps its state in its settings file.

    standalone_load_state_test.py --standalone PATH --render PATH --presets DIR --work DIR

Cases: a factory .fxp loads its preset, the factory .fxb loads its first program and
says which in a message box, and a damaged .fxp says so in a message box and leaves
the state a new instance has. Each is checked on the state the application saved,
byte for byte against the state ondravell-render saves for the same settings.
Prints one line per check; exits 1 if one failed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

# Where the things a user clicks lie, from the top left of their window: JUCE draws
# the title bar, its Options button and close button, and its file chooser itself.
OPTIONS_BUTTON = (38, 14)
LOAD_MENU_ITEM = (119, 77)          # the third item, below the button
CLOSE_BUTTON = (-18, 13)            # from the top right corner
CHOOSER_FILE_NAME = (310, 437)
CHOOSER_OPEN = (543, 476)

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


class Report:
    def __init__(self):
        self.failures = 0

    def check(self, ok, what, detail=""):
        print(("ok      " if ok else "FAILED  ") + what + ("" if ok or not detail else ": " + detail))
        self.failures += 0 if ok else 1
        return ok


def juce_base64_decode(text):
    """MemoryBlock::fromBase64Encoding: the size, a dot, then 6 bits a character, low bits first."""
    size, _, chars = text.partition(".")
    value = 0
    for i, c in enumerate(chars):
        value |= JUCE_BASE64.index(c) << (6 * i)
    return (value & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")


class User:
    def __init__(self):
        self.env = dict(os.environ)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=30).stdout.strip()

    def first_window_named(self, names, timeout):
        """The first of the names to show as a window, and the window; None if none does in time."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for name in names:
                found = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % name)
                if found:
                    return name, found.splitlines()[0]
            time.sleep(0.1)
        return None

    def window_named(self, name, timeout=10.0):
        found = self.first_window_named((name,), timeout)
        return found[1] if found else None

    def gone(self, window, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if window not in self.xdotool("search", "--onlyvisible", "--name", ".").splitlines():
                return True
            time.sleep(0.1)
        return False

    def geometry(self, window):
        values = dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def click(self, window, offset):
        x, y, width, _ = self.geometry(window)
        dx, dy = offset
        self.xdotool("mousemove", str(x + (dx if dx >= 0 else width + dx)), str(y + dy), "click", "1")
        time.sleep(0.5)


def saved_state(home):
    settings = os.path.join(home, ".config", "Ondravell.settings")
    if not os.path.exists(settings):
        return None
    text = open(settings, encoding="utf-8").read()
    marker = 'name="filterState" val="'
    start = text.find(marker)
    if start < 0:
        return None
    start += len(marker)
    return juce_base64_decode(text[start:text.index('"', start)])


def load_in_standalone(standalone, work, path):
    """Loads path through the menu; returns the message box's title (or None) and the
    state the application saved when its window was closed."""
    home = os.path.join(work, "home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    user = User()
    with open(os.path.join(work, "standalone.log"), "w") as log:
        app = subprocess.Popen([standalone], env=dict(user.env, HOME=home), stdout=log, stderr=subprocess.STDOUT)
    try:
        window = user.window_named("Ondravell")
        if window is None:
            return "no window", None
        time.sleep(1.0)

        # A click that lands before the menu has appeared is tried again.
        chooser = None
        for _ in range(3):
            user.click(window, OPTIONS_BUTTON)
            user.click(window, LOAD_MENU_ITEM)
            chooser = user.window_named("Load a saved state", timeout=3.0)
            if chooser:
                break
            user.xdotool("key", "Escape")
        if chooser is None:
            return "no file chooser", None

        user.click(chooser, CHOOSER_FILE_NAME)
        user.xdotool("key", "ctrl+a")
        user.xdotool("type", "--delay", "2", path)
        user.xdotool("key", "Return")        # the chooser goes to the file's folder and keeps its name
        time.sleep(0.5)
        user.click(chooser, CHOOSER_OPEN)
        if not user.gone(chooser):
            return "the file chooser stays open", None

        box = user.first_window_named(("Error whilst loading", "One program of a bank"), timeout=3.0)
        if box:
            title, found = box
            user.xdotool("windowfocus", found)
            user.xdotool("key", "Return")
            if not user.gone(found):
                return "the message box stays open", None
            box = title

        for _ in range(3):
            user.click(window, CLOSE_BUTTON)
            try:
                app.wait(10)
                break
            except subprocess.TimeoutExpired:
                pass
        return box, saved_state(home)
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()


def state_from_renderer(render, work, arguments):
    path = os.path.join(work, "expected.state")
    subprocess.run([render, *arguments, "--save-state", path], check=True, capture_output=True, timeout=60)
    return open(path, "rb").read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--standalone", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--presets", required=True, help="the folder of the factory .fxp and .fxb files")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    # The chooser takes a name relative to the folder it shows, not to ours.
    args.presets, args.work = os.path.abspath(args.presets), os.path.abspath(args.work)
    os.makedirs(args.work, exist_ok=True)

    damaged = os.path.join(args.work, "damaged.fxp")
    program = open(os.path.join(args.presets, "Big Hall Snare.fxp"), "rb").read()
    open(damaged, "wb").write(program[:-3])

    cases = [
        ("a factory program", os.path.join(args.presets, "Big Hall Snare.fxp"), None, ["--preset", "Big Hall Snare"]),
        ("the factory bank", os.path.join(args.presets, "Ondravell Factory.fxb"), "One program of a bank", ["--preset", "Drum Bus Glue"]),
        ("a damaged program", damaged, "Error whilst loading", []),
    ]

    report = Report()
    for what, path, expected_box, settings in cases:
        box, state = load_in_standalone(args.standalone, args.work, path)
        report.check(box == expected_box, "%s: message box %r" % (what, expected_box), "got %r" % box)
        report.check(state is not None and state == state_from_renderer(args.render, args.work, settings),
                     "%s: the saved state is the one ondravell-render saves for %s" % (what, settings or "a new instance"),
                     "got %r" % (state[:120] if state else state))

    print("standalone: %d checks failed" % report.failures if report.failures else "standalone: all checks passed")
    return 1 if report.failures else 0


if __name__ == "__main__":
    sys.exit(main())
