#!/usr/bin/env python3
"""The screenshots of the README's tour: tev32 runs in tmux on the simulated
tester with the demo board and program, the script presses the keys of the
tour, and each stop is captured with its colours and drawn to a PNG with the
program's own font (term_png.py).

    tools/screenshots/tour.py --build build --data data --out docs/screenshots

Nothing here knows the demo's parts: the fault of the failing board is the
first resistor step of the program that `ictool test` fails with a tripled
value, and every stop waits for its screen with a timeout.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
sys.path.insert(0, HERE)
from tmux_harness import TODAY, Tmux_Session, require_tmux, tev32_argv  # noqa: E402
import term_png  # noqa: E402

COLS, ROWS = 80, 27


class Tour_Error(Exception):
    pass


def value_text(v):
    """A value as it is typed: 3k, 1.5meg, 470."""
    for scale, letter in ((1e6, "meg"), (1e3, "k")):
        if v >= scale:
            return "%g%s" % (v / scale, letter)
    return "%g" % v


def failing_fault(ictool, board, program, work):
    """A value fault that fails the program: the first resistor step whose
    part, three times its value, `ictool test` fails."""
    dump = subprocess.run([ictool, "dump", program, "--today", TODAY], check=True,
                          capture_output=True, text=True).stdout
    steps = json.loads(dump)["steps"]
    for st in steps:
        if st.get("type_name") != "R" or st.get("mask") or not st.get("part_no"):
            continue
        std = st.get("std")
        if not isinstance(std, (int, float)) or std <= 0:
            continue
        fault = "value:%s=%s" % (st["part_no"], value_text(std * 3))
        r = subprocess.run([ictool, "test", "--board", board, program, "--fault", fault,
                            "--db", os.path.join(work, "probe.db"), "--today", TODAY],
                           capture_output=True, text=True, cwd=work)
        if r.returncode == 1:
            return fault
    raise Tour_Error("no resistor step of %s fails with a value fault" % program)


class Tour:
    def __init__(self, session, font, out):
        self.s, self.font, self.out = session, font, out
        self.shots = []

    def rows(self):
        return self.s.capture_text()

    def has(self, text, rows=None):
        return any(text in line for line in (self.rows() if rows is None else self.rows()[rows]))

    def wait(self, what, predicate, timeout=60):
        if not self.s.wait_until(predicate, timeout):
            raise Tour_Error("timed out waiting for %s; the screen:\n%s" % (what, "\n".join(self.rows())))

    def wait_text(self, text, timeout=60):
        self.wait(repr(text), lambda: self.has(text), timeout)

    def keys(self, *ks):
        for k in ks:
            self.s.send_keys(k)
            self.s.wait_stable(quiet=0.3)

    def panel_line(self, command):
        """A command typed on the simulator's panel line (Ctrl-F12)."""
        self.keys("C-F12")
        self.s.send_text(command)
        self.keys("Enter")

    def fixture(self, state):
        """Shift-F11 until the status line below the page shows the fixture `state`."""
        def shown():
            return state in self.rows()[ROWS - 2].split("|")[0]
        if not shown():
            self.s.send_keys("S-F11")
        self.wait("the fixture " + state, shown, 30)

    def shot(self, name, caption):
        self.s.wait_stable(quiet=0.5)
        path = os.path.join(self.out, name)
        unmapped = set()
        term_png.write_png(path, self.s.capture_cells(), self.font, unmapped)
        if unmapped:
            raise Tour_Error("%s: characters without a code page 437 glyph: %s"
                             % (name, " ".join("U+%04X" % ord(c) for c in sorted(unmapped))))
        self.shots.append((name, caption))
        print("%s: %s" % (path, caption))


def operator_and_engineer(t, fault):
    # The main screen with the demo program loaded.
    t.wait("the main screen", lambda: "V4.20" in t.rows()[0] and t.rows()[23].startswith(" F1 "), 60)
    t.shot("01-main.png", "the main screen, the demo program loaded")

    # Closing the fixture tests the board in it.
    t.fixture("open")
    t.s.send_keys("S-F11")
    t.wait_text("TEVRON-6814 TEST")
    t.wait("the pass lamp", lambda: "PASS" in t.rows()[ROWS - 2], 120)
    t.shot("02-pass.png", "closing the fixture: the good board passes")

    # A faulty board: the press opens after the test; the next close tests it.
    t.panel_line("fault " + fault)
    t.fixture("open")
    t.s.send_keys("S-F11")
    t.wait("the fail lamp", lambda: "FAIL" in t.rows()[ROWS - 2], 120)
    t.wait_text("Component Error")
    t.shot("03-fail.png", "a faulty board (%s): FAIL with the failure listing" % fault)

    t.keys("F5")
    t.wait_text("Total errors:")
    t.shot("04-map.png", "F5: the location map of the failures")
    t.keys("Escape")
    t.wait("the main screen again", lambda: not t.has("TEVRON-6814 TEST"), 30)

    # The engineer's side: the step editor, the Learn and Diagnostics menus, statistics.
    t.keys("F2")
    t.wait_text("Step Part No", 30)
    t.shot("05-editor.png", "F2: the step editor, with the readings of the last test")
    t.keys("F4")
    t.wait("the main screen again", lambda: not t.has("Step Part No"), 30)

    t.keys("M-l")
    t.shot("06-learn.png", "Alt-L: the Learn menu")
    t.keys("Escape")

    t.keys("M-d")
    t.shot("07-diagnostics.png", "Alt-D: the Diagnostics menu")
    t.keys("Escape")

    t.keys("M-s")
    t.shot("08-statistics.png", "Alt-S: the Statistics menu")
    t.keys("Escape")

    t.keys("M-x", "y")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(REPO, "build"))
    ap.add_argument("--data", default=os.path.join(REPO, "data"))
    ap.add_argument("--out", default=os.path.join(REPO, "docs", "screenshots"))
    a = ap.parse_args()
    require_tmux()
    tev32 = os.path.abspath(os.path.join(a.build, "tev32"))
    ictool = os.path.abspath(os.path.join(a.build, "ictool"))
    board = os.path.abspath(os.path.join(a.data, "DEMO.CIR"))
    out = os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    font = term_png.load_font(REPO)
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(a.data, "DEMO.ICT"), work)
        program = os.path.join(work, "DEMO.ICT")
        fault = failing_fault(ictool, board, program, work)
        argv = tev32_argv(tev32, "--board", board, "DEMO.ICT")
        with Tmux_Session(argv, cols=COLS, rows=ROWS, cwd=work) as s:
            t = Tour(s, font, out)
            try:
                operator_and_engineer(t, fault)
            except Tour_Error as e:
                print("tour: %s" % e, file=sys.stderr)
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
