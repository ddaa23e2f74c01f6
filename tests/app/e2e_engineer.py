"""tev32 end to end in tmux: the engineer's day on a board of its own
(tests/data/FLOW_ENG.CIR). From no program: the board setup (name, points),
the steps typed in the Quick editor, open/short learning, automatic learning,
the page test in the editor, the save. Then the operator's tests on it (a good
board passes, a board without a part fails with it listed), the statistics
views, the step histogram (its text rendering and its picture), the
diagnostics menu's I/O-card test, Alt-X. Last, the program in an older file
version is loaded and saved as 4.00."""
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from tmux_harness import TODAY, Tmux_Session, check, has, keys, main_screen_up, run_scenarios, see, tev32_argv  # noqa: E402

TEV32 = os.path.abspath(sys.argv[1])
ICTOOL = os.path.abspath(sys.argv[2])
DATA = os.path.abspath(sys.argv[3])  # tests/data
BOARD = os.path.join(DATA, "FLOW_ENG.CIR")

# The steps typed: part, value, first and second pin (the board file's nodes).
STEPS = [("R1", "1k", 1, 2), ("R2", "4.7k", 2, 3), ("R3", "10k", 4, 5), ("R4", "220", 5, 6), ("C1", "1u", 7, 8),
         ("C2", "10n", 9, 10), ("L1", "10m", 11, 12), ("D1", "0.7", 13, 14), ("R5", "47k", 15, 16),
         ("J1", "", 17, 18)]
# The board's values of the parts with one (readings within a few per cent).
VALUES = {"R1": 1e3, "R2": 4.7e3, "R3": 1e4, "R4": 220, "C1": 1e-6, "C2": 1e-8, "L1": 1e-2, "R5": 4.7e4}
MISSING = "R3"


def screen(s):
    return s.capture_text()


def typ(s, *items):
    """Key names and texts in one go, then the screen settles."""
    for i in items:
        if i in ("Tab", "Enter", "C-F5", "Escape", "Down", "Up"):
            s.send_keys(i)
        else:
            s.send_text(i)
    s.wait_stable(quiet=0.4)


def dump(path):
    r = subprocess.run([ICTOOL, "dump", path, "--today", TODAY], capture_output=True, text=True)
    check(r.returncode == 0, "ictool dump %s: %s" % (os.path.basename(path), r.stderr))
    return json.loads(r.stdout) if r.returncode == 0 else {"steps": [], "board": {}, "version": None}


def row_of(s, part):
    return next((l for l in screen(s)[4:22] if l[8:16].strip() == part), "")


def reading(row):
    """The Mea_Val column of a Debug-mode row as a number (None when blank)."""
    m = re.match(r"\s*(\d+(?:\.\d+)?)([pnumKM]?)", row[50:58])
    if not m:
        return None
    return float(m.group(1)) * {"": 1, "p": 1e-12, "n": 1e-9, "u": 1e-6, "m": 1e-3, "K": 1e3, "M": 1e6}[m.group(2)]


def near(a, b, rel):
    return a is not None and abs(a - b) <= abs(b) * rel


def to_version_310(src, dst):
    """The same program in the 3.10 layout: the tag, and step records
    without the two day counters at their end (97 bytes instead of 101)."""
    with open(src, "rb") as f:
        b = f.read()
    check(b[:4] == b"4.00", "a 4.00 file to start from")
    steps = int.from_bytes(b[4 + 17:4 + 19], "little")
    head, body = b[4:48], b[48:]
    recs = b"".join(body[i * 101:i * 101 + 97] for i in range(steps))
    with open(dst, "wb") as f:
        f.write(b"3.10" + head + recs + body[steps * 101:])


def leave(s, name):
    """Alt-X on a changed program: saved over its file, then the exit."""
    keys(s, "M-x")
    see(s, "The program has changed, save it ? (Y/N)", "Alt-X asks to save")
    keys(s, "y")
    see(s, "Save  File", "the save dialog")
    check(has(s, "File Name : " + name), "the name offered: %s" % name)
    keys(s, "Enter")
    see(s, "The file already exists, overwrite it ? (Y/N)", "over its file")
    keys(s, "y")
    see(s, "Leave TEVRON-6814 ? (Y/N)", "the exit question")
    s.send_keys("y")
    check(s.wait_until(lambda: not s.alive(), 20), "Alt-X ends the program")


def new_program(s, tmp):
    """From the empty program to ENG.ICT: setup, steps, learning, page test, save."""
    # Board setup: the name and the fixture points.
    keys(s, "M-c", "p", "Enter")
    see(s, "Board  Setup", "the board setup")
    typ(s, "C-F5", "FLOW ENG", "Tab", "Tab", "Tab", "Tab", "Tab", "C-F5", "18", "Tab", "Escape")
    keys(s, "Escape")
    see(s, "Points   : 0018", "18 points on the status frame")
    check(has(s, "\u2551 FLOW ENG             \u2551"), "the board's name on the status frame")

    # The Quick editor: every step typed.
    keys(s, "F2")
    see(s, " Step Part No  Act_Val Lc Pin+ Pin- ", "the Quick editor")
    for n, (part, val, p1, p2) in enumerate(STEPS):
        items = ["C-F5", part, "Tab"] + (["C-F5", val, "Tab"] if val else ["Tab"])
        items += ["C-F5", "%d" % (n % 5 + 1) + "ABCDEFGH"[n % 8], "Tab", "C-F5", str(p1), "Tab", "C-F5", str(p2)]
        typ(s, *items)
        if n < len(STEPS) - 1:
            typ(s, "Enter")
    check(has(s, "Total steps : 0010"), "ten steps typed")
    check(row_of(s, "R3").startswith("   0003 R3       10.00K\u03a9 3C 4    5 "), "R3: %r" % row_of(s, "R3"))
    keys(s, "F4")
    check(s.wait_until(lambda: not has(s, " Step Part No"), 10), "F4 leaves the editor")

    # Open/short learning with the good board on the nails: the command waits for the
    # fixture (closed on the main screen, the fixture would start a test).
    keys(s, "M-l", "Enter")
    see(s, "Waiting for the fixture to close", "learning waits for the fixture")
    keys(s, "S-F11")
    see(s, "Open/Short Learning", "the open/short learning window")
    see(s, "Press any key", "open/short learning done")
    # L1's low winding and the jumper join their two points.
    check(any(" 0001 ..........BB....AA " in l for l in screen(s)[:8]), "the learnt nets: %r" % screen(s)[4])
    keys(s, "Space", "Escape")
    # Automatic learning.
    keys(s, "M-l", "Down", "Enter")
    see(s, "Auto Learning / Guarding", "the automatic learning window")
    see(s, "End.", "automatic learning ends")
    check(any("Total steps :  0010" in l for l in screen(s)), "all ten steps learnt over")
    keys(s, "Escape")
    keys(s, "Escape")

    # The page test in the editor (Debug mode shows the readings).
    keys(s, "F2")
    see(s, " Step Part No", "the editor again")
    keys(s, "M-s")
    see(s, "Tm  Std_Val Mea_Val", "Debug mode")
    # A changed part on the board shows that the page measures it now, not at the learning.
    keys(s, "C-F12")
    s.send_text("fault value:R5=22k")
    keys(s, "Enter")
    keys(s, "M-p")
    for part, v in dict(VALUES, R5=2.2e4).items():
        check(s.wait_until(lambda: near(reading(row_of(s, part)), v, 0.05), 20),
              "page test: %s read %r" % (part, row_of(s, part)[50:58]))
    keys(s, "C-F12")
    s.send_text("unfault value:R5=22k")
    keys(s, "Enter")
    # F3: saved under a name of its own.
    keys(s, "F3")
    see(s, "Save as :", "F3 asks for the name")
    typ(s, "C-F5", "ENG.ICT", "Enter")
    see(s, "Write the program to this file ? (Y/N)", "the save question")
    keys(s, "y")
    check(s.wait_until(lambda: not has(s, " Step Part No"), 20), "saved and left")
    check(os.path.exists(os.path.join(tmp, "ENG.ICT")), "ENG.ICT written")


def operator_on_it(s):
    """A good board passes, one without MISSING fails with it listed."""
    keys(s, "S-F11")
    check(s.wait_until(lambda: "Fix1: open" in screen(s)[25], 10), "fixture opened")
    keys(s, "S-F11")
    see(s, "TEVRON-6814 TEST", "closing the fixture starts the test")
    check(s.wait_until(lambda: "PASS" in screen(s)[25], 30), "the new program passes the good board: %r"
          % screen(s)[25])
    check(any("Open/short test  : OK" in l for l in screen(s)), "its open/short test passes")
    check(s.wait_until(lambda: "open" in screen(s)[25], 10), "released after the pass")
    keys(s, "C-F12")
    s.send_text("fault open:" + MISSING)
    keys(s, "Enter")
    keys(s, "S-F11")
    see(s, "Component Error", "the failure listing")
    check(any(re.search(r"Part_No:%s\b" % MISSING, l) for l in screen(s)), "%s listed" % MISSING)
    check(s.wait_until(lambda: "FAIL" in screen(s)[25], 10), "the fail lamp")
    keys(s, "Escape")
    check(s.wait_until(lambda: not has(s, "TEVRON-6814 TEST"), 10), "back to the main screen")


def statistics_and_histogram(s, tmp):
    keys(s, "M-s", "c", "Enter")
    see(s, "Board Statistic", "the per-step statistics")
    check(any("Total :     1/2     ( 50.00%)" in l for l in screen(s)), "one board of two failed")
    first = re.compile(r"\b%s\s+1\s+0\s+50\.00%%" % MISSING)
    check(first.search(screen(s)[10]) is not None, "%s first: %r" % (MISSING, screen(s)[10]))
    keys(s, "Escape", "Escape")
    keys(s, "M-s", "t", "Enter")
    check(s.wait_until(lambda: first.search(screen(s)[10]) is not None, 10), "today: %r" % screen(s)[10])
    keys(s, "Escape", "Escape")
    keys(s, "M-s", "l", "Enter")
    see(s, "Total errors:1", "the location grid")
    keys(s, "Escape", "Escape")

    # The histogram of R3 (F9 in the editor): the text rendering and its picture.
    keys(s, "F2")
    see(s, " Step Part No", "the editor")
    keys(s, "Down", "Down")
    keys(s, "F9")
    see(s, "Histogram display", "F9: the histogram")
    check(any("STEP" in l and "R3" in l and "10.00K" in l for l in screen(s)[:3]), "R3's histogram: %r"
          % screen(s)[1])
    m = re.search(r" Picture: (GFX\d{4}\.PNG)", screen(s)[24])
    check(m is not None, "the picture's name on the comment line: %r" % screen(s)[24])
    if m:
        with open(os.path.join(tmp, m.group(1)), "rb") as f:
            check(f.read(8) == b"\x89PNG\r\n\x1a\n", "the picture is a PNG")
    keys(s, "Escape")
    check(s.wait_until(lambda: has(s, " Step Part No"), 10), "Esc: back in the editor")
    keys(s, "F4")


def diagnostics(s):
    """The I/O-card test from the diagnostics menu, and back."""
    keys(s, "M-d", "i")
    s.send_keys("Enter")
    see(s, "Test I/O 8254 : ", "the I/O-card test window")
    check(s.wait_until(lambda: screen(s)[15][41:47] == "Pass !", 60), "the I/O card passes: %r" % screen(s)[15])
    keys(s, "Space")
    keys(s, "Escape")
    check(s.wait_until(lambda: not has(s, "Test I/O 8254"), 10), "the test window closed")
    see(s, "F1 Test", "the main screen")


def engineer(tmp):
    argv = tev32_argv(TEV32, "--board", BOARD)
    with Tmux_Session(argv, cols=80, rows=27, cwd=tmp) as s:
        check(main_screen_up(s), "main screen")
        new_program(s, tmp)
        operator_on_it(s)
        statistics_and_histogram(s, tmp)
        diagnostics(s)
        leave(s, "ENG.ICT")

    d = dump(os.path.join(tmp, "ENG.ICT"))
    check(d["version"] == "4.00", "saved as 4.00")
    check(d["board"].get("name") == "FLOW ENG" and d["board"].get("points") == 18, "the board: %r" % d["board"])
    check([x["part_no"] for x in d["steps"]] == [p for p, _, _, _ in STEPS], "the steps in their order")
    check(sorted(sorted(n) for n in d.get("s_table", [])) == [[11, 12], [17, 18]], "the learnt nets: %r"
          % d.get("s_table"))
    check((d.get("board_stats", {}).get("test"), d.get("board_stats", {}).get("fail")) == (2, 1),
          "the counters saved: %r" % d.get("board_stats"))
    for x in d["steps"]:
        if x["part_no"] == MISSING:
            check(x["mea"] > 1e6, "the missing part's last reading saved: %r" % x["mea"])
        elif x["part_no"] in VALUES:
            check(near(x["mea"], VALUES[x["part_no"]], 0.05), "%s's reading saved: %r" % (x["part_no"], x["mea"]))

    # An older file version: loaded, then saved as 4.00 from the editor.
    to_version_310(os.path.join(tmp, "ENG.ICT"), os.path.join(tmp, "OLD.ICT"))
    old = dump(os.path.join(tmp, "OLD.ICT"))
    check(old["version"] == "3.10", "the old file reads as 3.10: %r" % old["version"])
    argv = tev32_argv(TEV32, "--board", BOARD, "OLD.ICT")
    with Tmux_Session(argv, cols=80, rows=27, cwd=tmp) as s:
        check(main_screen_up(s), "main screen with OLD.ICT")
        check(has(s, "Steps    : 0010"), "its ten steps loaded")
        keys(s, "F2")
        see(s, " Step Part No", "the editor on the old program")
        keys(s, "F3")
        see(s, "Save as :", "F3 asks for the name")
        typ(s, "C-F5", "NEW.ICT", "Enter")
        see(s, "Write the program to this file ? (Y/N)", "the save question")
        keys(s, "y")
        check(s.wait_until(lambda: not has(s, " Step Part No"), 20), "saved and left")
    new = dump(os.path.join(tmp, "NEW.ICT"))
    check(new["version"] == "4.00", "saved as 4.00: %r" % new["version"])
    strip = lambda st: {k: v for k, v in st.items() if k not in ("raw", "today_hi_err", "today_lo_err")}  # noqa: E731
    check([strip(x) for x in new["steps"]] == [strip(x) for x in d["steps"]], "the steps came through the versions")
    check(new.get("s_table") == d.get("s_table") and new.get("o_table") == d.get("o_table"), "and the tables")
    check(all(x["today_hi_err"] == 0 and x["today_lo_err"] == 0 for x in new["steps"]),
          "the day counters that 3.10 has not start at 0")


def main():
    run_scenarios((engineer,))


if __name__ == "__main__":
    main()
