"""tev32 end to end in tmux: the engineer's editor. From a fresh start F2 opens
the Quick editor; steps are typed with part numbers that set types and
tolerances and values with prefixes; F3 saves under a new name; the file is
read back with `ictool dump` and reloaded. On the small test board's program
a pin is picked with the simulated probe and the measured-value field reads
live (M masks, Ctrl-U raises the scale). An engineer's whole session on the
small board: from no program to a sorted, password-guarded, saved one."""
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from tmux_harness import Tmux_Session, check, has, keys, main_screen_up, run_scenarios, see, tev32_argv  # noqa: E402

TEV32 = os.path.abspath(sys.argv[1])
ICTOOL = os.path.abspath(sys.argv[2])
DATA = os.path.abspath(sys.argv[3])
SMALL_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")  # the small test board and its program

SPECIAL = {"Tab", "BTab", "Enter", "C-F5", "Up", "Down", "Left", "Right", "F2", "F3", "F4", "F8", "M-s",
           "M-t", "C-u", "C-F12", "S-F11", "Home", "End", "Escape", "C-a", "C-F2", "C-Home", "C-End", "M-l",
           "M-u", "M-z", "M-e", "M-c", "F1"}


def typ(s, *items):
    """Keys and texts in one go, then the screen settles."""
    for i in items:
        if i in SPECIAL:
            s.send_keys(i)
        else:
            s.send_text(i)
    s.wait_stable(quiet=0.4)


def dump(tmp, name):
    r = subprocess.run([ICTOOL, "dump", os.path.join(tmp, name)], capture_output=True, text=True)
    check(r.returncode == 0, "ictool dump %s: %s" % (name, r.stderr))
    return json.loads(r.stdout) if r.returncode == 0 else {"steps": [], "board": {}}


def row_of(s, part):
    return next((l for l in s.capture_text()[4:22] if l[8:16].strip() == part), "")


def quick_from_fresh_start(tmp):
    argv = tev32_argv(TEV32, "--board", os.path.join(DATA, "DEMO.CIR"))
    with Tmux_Session(argv, cols=80, rows=27, cwd=tmp) as s:
        check(main_screen_up(s), "main screen")
        keys(s, "F2")
        see(s, " Step Part No  Act_Val Lc Pin+ Pin- ", "F2 on a new program: the Quick editor")
        check(not has(s, "Tm  Std_Val"), "Quick mode: no Debug columns")
        # Part number, value, location (rows 1-5, columns A-H), the two pins; Enter on the
        # last field appends the next step, which starts from the one before.
        typ(s, "r1", "Tab", "4.7k", "Tab", "1a", "Tab", "1", "Tab", "2", "Enter")
        typ(s, "C-F5", "c5", "Tab", "C-F5", "100n", "Tab", "C-F5", "1b", "Tab", "C-F5", "3", "Tab", "C-F5", "4",
            "Enter")
        typ(s, "C-F5", "l7", "Tab", "C-F5", "2.2m", "Tab", "Tab", "C-F5", "5", "Tab", "C-F5", "6", "Enter")
        typ(s, "C-F5", "r8", "Tab", "C-F5", "2.2m", "Tab", "Tab", "C-F5", "7", "Tab", "C-F5", "8", "Enter")
        typ(s, "C-F5", "z2", "Tab", "C-F5", "5.1", "Tab", "C-F5", "2c", "Tab", "C-F5", "9", "Tab", "C-F5", "10",
            "Enter")
        typ(s, "C-F5", "q3", "Tab", "C-F5", "0.7", "Tab", "Tab", "C-F5", "11", "Tab", "C-F5", "12", "Enter")
        typ(s, "C-F5", "j1", "Tab", "Tab", "Tab", "C-F5", "13", "Tab", "C-F5", "14")
        check("2.200M\u03a9" in row_of(s, "R8"), "2.2m on a resistor is mega: %r" % row_of(s, "R8"))
        check("2.200mH" in row_of(s, "L7"), "2.2m on an inductor is milli: %r" % row_of(s, "L7"))
        check(has(s, "Total steps : 0007"), "seven steps counted")
        # Debug mode shows the types the part numbers gave.
        typ(s, "M-s")
        see(s, "Tm  Std_Val Mea_Val Dly  T+  T-  M T S G", "Alt-S: Debug mode")
        check(" ZEN " in row_of(s, "Z2") and "   C " in row_of(s, "C5"), "types from the letters")
        typ(s, "M-s")
        # F3: save under a new name and leave.
        typ(s, "F3")
        see(s, "Save as :", "F3 asks for the name")
        typ(s, "C-F5", "NEW.ICT", "Enter")
        see(s, "Write the program to this file ? (Y/N)", "the save question")
        typ(s, "y")
        check(s.wait_until(lambda: not has(s, " Step Part No"), 20), "F3 leaves the editor")
        check(os.path.exists(os.path.join(tmp, "NEW.ICT")), "NEW.ICT written")
    d = dump(tmp, "NEW.ICT")
    st = {x["part_no"]: x for x in d["steps"]}
    check(d["board"].get("steps") == 7, "7 steps in the file: %r" % d["board"].get("steps"))
    want = {  # part: type, tol_hi, tol_low, pins
        "R1": (0, 10, 10, 1, 2), "C5": (2, 20, 20, 3, 4), "L7": (1, 30, 30, 5, 6), "R8": (0, 10, 10, 7, 8),
        "Z2": (4, 30, 30, 9, 10), "Q3": (5, 50, 90, 11, 12), "J1": (8, 100, 99, 13, 14)}
    for p, (t, hi, lo, p1, p2) in want.items():
        x = st.get(p, {})
        got = (x.get("type"), x.get("tol_hi"), x.get("tol_low"), x.get("pin1"), x.get("pin2"))
        check(got == (t, hi, lo, p1, p2), "%s: type, tolerances, pins %r" % (p, got))
    close = lambda a, b: isinstance(a, (int, float)) and abs(a - b) <= abs(b) * 1e-6  # noqa: E731
    check(close(st.get("R1", {}).get("act"), 4700) and close(st.get("R1", {}).get("std"), 4700), "R1 4.7k")
    check(close(st.get("C5", {}).get("act"), 1e-7), "C5 100n")
    check(close(st.get("L7", {}).get("act"), 2.2e-3), "L7 2.2 mH")
    check(close(st.get("R8", {}).get("act"), 2.2e6), "R8 2.2 Mohm")
    check(st.get("Z2", {}).get("act") == {"v_fr": 700, "v_zen": 510}, "Z2 5.1 V: %r" % st.get("Z2", {}).get("act"))
    check((st.get("Q3", {}).get("act") or {}).get("v_ce") == 70, "Q3 0.7 V")
    check(close(st.get("J1", {}).get("act"), 2) and close(st.get("J1", {}).get("std"), 2), "J1: the jumper value")
    check([st.get(p, {}).get("loc") for p in ("R1", "C5", "Z2")] == [1, 2, 11], "locations 1A 1B 2C")
    # Reloaded, the editor opens in Debug mode and shows what was typed.
    argv = tev32_argv(TEV32, "--board", os.path.join(DATA, "DEMO.CIR"), "NEW.ICT")
    with Tmux_Session(argv, cols=80, rows=27, cwd=tmp) as s:
        check(main_screen_up(s), "main screen with NEW.ICT")
        keys(s, "F2")
        see(s, "Tm  Std_Val Mea_Val Dly  T+  T-  M T S G", "F2 on a loaded program: Debug mode")
        r = row_of(s, "R1")
        check(r.startswith("   0001 R1       4.700K\u03a9 1A 1    2      R 4.700K\u03a9"), "R1 reloaded: %r" % r)
        keys(s, "F4")


def probe_and_live_reading(tmp):
    shutil.copy(os.path.join(SMALL_DIR, "SMALL.ICT"), tmp)
    argv = tev32_argv(TEV32, "--board", os.path.join(SMALL_DIR, "SMALL.CIR"), "SMALL.ICT")
    with Tmux_Session(argv, cols=80, rows=27, cwd=tmp) as s:
        check(main_screen_up(s), "main screen")
        keys(s, "F2")
        see(s, "Tm  Std_Val", "Debug editor on the small board's program")
        # The board is on the nails only with the fixture closed: the probe's
        # net reaches fixture points through them.
        keys(s, "S-F11")
        check(s.wait_until(lambda: any("Fix1: closed" in l for l in s.capture_text()), 20), "fixture closed by hand")
        # Step 2 (R2, pins 3-4): its second pin is picked with the probe on point 5.
        typ(s, "Down", "Tab", "Tab", "Tab", "Tab")
        typ(s, "C-F12")
        typ(s, "probe 5", "Enter")
        see(s, "1.   5", "the probe's candidates on the help line")
        typ(s, "Enter")
        check(s.wait_until(lambda: row_of(s, "R2")[33:37] == "5   ", 20), "Enter picks pin 5: %r" % row_of(s, "R2"))
        typ(s, "C-F12")
        typ(s, "probe off", "Enter")
        typ(s, "BTab")
        typ(s, "C-F5", "4", "Tab")  # back to 4, as it was
        # The measured-value field of R1 reads live (the fixture is closed).
        typ(s, "Up", "M-t")
        check(s.wait_until(lambda: "1.0" in row_of(s, "R1")[50:57] or "999." in row_of(s, "R1")[50:57], 30),
              "live reading of R1: %r" % row_of(s, "R1"))
        typ(s, "m")
        check(s.wait_until(lambda: row_of(s, "R1")[71] == "M", 20), "M masks: %r" % row_of(s, "R1"))
        typ(s, "C-u")
        check(s.wait_until(lambda: row_of(s, "R1")[75] == "4", 20), "Ctrl-U: scale 4: %r" % row_of(s, "R1"))
        typ(s, "Left")
        check(s.wait_until(lambda: row_of(s, "R1")[2] == " ", 20), "the error mark is back: %r" % row_of(s, "R1"))
        typ(s, "F3", "C-F5", "D2.ICT", "Enter", "y")
        check(s.wait_until(lambda: not has(s, " Step Part No"), 20), "saved and left")
    st = {x["part_no"]: x for x in dump(tmp, "D2.ICT")["steps"]}
    r1, r2 = st.get("R1", {}), st.get("R2", {})
    check((r1.get("mask"), r1.get("scale"), r1.get("pin1"), r1.get("pin2")) == (1, 4, 2, 3), "R1 saved: %r" % r1)
    check((r2.get("pin1"), r2.get("pin2")) == (3, 4), "R2 pins as before: %r" % r2)


SMALL = os.path.join(SMALL_DIR, "SMALL.CIR")

# The engineer's program on the small test board: part, value, pins.
STEPS = [("R1", "1.2k", 2, 3), ("R2", "4.7k", 3, 4), ("C1", "1u", 5, 6), ("R5", "10k", 7, 8),
         ("R6", "1k", 7, 9), ("R7", "1k", 9, 8), ("L1", "10m", 10, 11), ("J1", "", 17, 18),
         ("R8", "15", 19, 20), ("R9", "100", 20, 21), ("R10", "2.2k", 23, None), ("C9", "470p", 5, 6)]


def engineer_session(tmp):
    """From no program to a saved, sorted, password-guarded one: typed steps, a pin
    from the probe, Debug mode, single-step learning, a live reading, a copied
    block, a command-line search, sorting by part number and the editor password."""
    argv = tev32_argv(TEV32, "--board", SMALL)
    with Tmux_Session(argv, cols=80, rows=27, cwd=tmp) as s:
        check(main_screen_up(s), "main screen")
        # The new program's fixture points (board setup): the probe's pin finding scans them.
        typ(s, "M-c", "p", "Enter")
        see(s, "Board  Setup", "the board setup")
        typ(s, "Tab", "Tab", "Tab", "Tab", "Tab", "C-F5", "24", "Tab", "Escape")
        typ(s, "Escape")  # the menu closes and the status frame shows the points
        see(s, "Points   : 0024", "24 points")
        keys(s, "F2")
        see(s, " Step Part No  Act_Val Lc Pin+ Pin- ", "the Quick editor")
        keys(s, "S-F11")  # the fixture closed: the board is on the nails for the probe and the readings
        check(s.wait_until(lambda: any("Fix1: closed" in l for l in s.capture_text()), 20), "fixture closed")
        for n, (part, val, p1, p2) in enumerate(STEPS):
            items = ["C-F5", part, "Tab"]
            items += ["C-F5", val, "Tab"] if val else ["Tab"]
            items += ["C-F5", "%d" % (n % 5 + 1) + "ABCDEFGH"[n % 8], "Tab", "C-F5", str(p1), "Tab"]
            typ(s, *items)
            if p2 is None:
                # The second pin comes from the probe on point 24.
                typ(s, "C-F12")
                typ(s, "probe 24", "Enter")
                see(s, "1.  24", "the probe's candidate on the help line")
                typ(s, "C-F12")
                typ(s, "probe off", "Enter")
                typ(s, "Enter")  # picks it and ends the field as Enter does: the next step follows
                check(s.wait_until(lambda: row_of(s, part)[33:37] == "24  ", 20), "the probe's pin: %r" % row_of(s, part))
            else:
                typ(s, "C-F5", str(p2))
                if n < len(STEPS) - 1:
                    typ(s, "Enter")
        check(has(s, "Total steps : 0012"), "twelve steps")
        check("470.0pF" in row_of(s, "C9"), "470p: %r" % row_of(s, "C9"))
        # Debug mode: the types and tolerances the part numbers gave.
        typ(s, "M-s")
        see(s, "Tm  Std_Val Mea_Val Dly  T+  T-  M T S G", "Debug mode")
        check(row_of(s, "L1")[38:42] == "  L " and row_of(s, "J1")[38:42] == "  J ", "types: %r" % row_of(s, "J1"))
        # Ctrl-A learns R1 (typed 1.2k, the board's is 1k): its reading is filled in.
        typ(s, "C-Home", "C-a")
        check(s.wait_until(lambda: row_of(s, "R1")[50:56] in ("1.000K", "999.9", "1.001K", "999.8"), 30),
              "R1 learnt: %r" % row_of(s, "R1"))
        # The measured-value field of R2 reads live.
        typ(s, "Down", "M-t")
        check(s.wait_until(lambda: row_of(s, "R2")[50:53] in ("4.6", "4.7"), 30), "live R2: %r" % row_of(s, "R2"))
        typ(s, "Home")
        # Mark R8-R9 and copy them after the last step.
        typ(s, "C-End", "Up", "Up", "Up", "M-l", "Down", "M-l", "C-End", "M-z")
        check(has(s, "Total steps : 0014"), "the block copied: 14 steps")
        typ(s, "M-u")
        # Search the part number column for R10 and swap its pins there (F8).
        typ(s, "C-Home", "Home", "Escape")
        see(s, "Command :", "the command line")
        typ(s, "C-F5", "s r10", "Enter", "F8")
        check(s.wait_until(lambda: row_of(s, "R10")[28:37] == "24   23  ", 20), "R10 found and swapped: %r" % row_of(s, "R10"))
        # A password, typed twice.
        typ(s, "C-F2")
        see(s, "NEW PASSWORD :", "the password prompt")
        typ(s, "ab12", "Enter")
        see(s, "RETYPE PASSWORD :", "the retype prompt")
        typ(s, "AB12", "Enter")
        typ(s, "F4")
        check(s.wait_until(lambda: not has(s, " Step Part No"), 20), "the editor left")
        # Sort by part number from the Edit menu.
        typ(s, "M-e", "s", "Enter")
        see(s, "Part number", "the sorting sub-menu")
        typ(s, "p", "Enter")
        keys(s, "F2")
        see(s, " Step Part No", "the editor again")
        check(s.capture_text()[4][8:16].strip() == "C1", "sorted: C1 first: %r" % s.capture_text()[4])
        typ(s, "F3")
        see(s, "Save as :", "F3 asks for the name")
        typ(s, "C-F5", "ENG.ICT", "Enter")
        see(s, "Write the program to this file ? (Y/N)", "the save question")
        typ(s, "y")
        check(s.wait_until(lambda: not has(s, " Step Part No"), 20), "saved and left")
    d = dump(tmp, "ENG.ICT")
    check(d["board"].get("password") == "ab12", "the password saved: %r" % d["board"].get("password"))
    parts = [x["part_no"] for x in d["steps"]]
    check(parts == ["C1", "C9", "J1", "L1", "R1", "R2", "R5", "R6", "R7", "R8", "R8", "R9", "R9", "R10"],
          "sorted by part number: %r" % parts)
    classes = {"R": (0, 10, 10), "C": (2, 20, 20), "L": (1, 30, 30), "J": (8, 100, 99)}
    values = {"R1": 1200, "R2": 4700, "C1": 1e-6, "R5": 1e4, "R6": 1000, "R7": 1000, "L1": 0.01, "J1": 2,
              "R8": 15, "R9": 100, "C9": 4.7e-10, "R10": 2200}
    close = lambda a, b: isinstance(a, (int, float)) and abs(a - b) <= abs(b) * 1e-4  # noqa: E731
    for n, (part, val, p1, p2) in enumerate(STEPS):
        for x in [x for x in d["steps"] if x["part_no"] == part]:
            t, hi, lo = classes[part[0]]
            got = (x.get("type"), x.get("tol_hi"), x.get("tol_low"))
            check(got == (t, hi, lo), "%s: type and tolerances %r" % (part, got))
            pins = [(24, 23)] if part == "R10" else [(p1, p2)]
            if part == "R1":
                # Ctrl-A measured R1 off its typed value, so learning also tried it the other way
                # round and kept whichever reading came closer: noise decides between the two.
                pins.append((p2, p1))
            check((x.get("pin1"), x.get("pin2")) in pins, "%s: pins %r" % (part, (x.get("pin1"), x.get("pin2"))))
            check(close(x.get("act"), values[part]) and close(x.get("std"), values[part]),
                  "%s: values %r %r" % (part, x.get("act"), x.get("std")))
            check(x.get("loc") == (n % 5) * 8 + n % 8 + 1, "%s: location %r" % (part, x.get("loc")))
    r1 = next((x for x in d["steps"] if x["part_no"] == "R1"), {})
    check(close(r1.get("mea"), 1000) or abs((r1.get("mea") or 0) - 1000) < 5, "R1's learnt reading: %r" % r1.get("mea"))
    # Reloaded, the editor asks for the password and shows what was typed.
    argv = tev32_argv(TEV32, "--board", SMALL, "ENG.ICT")
    with Tmux_Session(argv, cols=80, rows=27, cwd=tmp) as s:
        check(main_screen_up(s), "main screen with ENG.ICT")
        keys(s, "F2")
        see(s, "PASSWORD :", "the password is asked")
        typ(s, "ab12", "Enter")
        see(s, "Tm  Std_Val Mea_Val Dly  T+  T-  M T S G", "Debug mode on the loaded program")
        r = row_of(s, "R2")
        check(r.startswith("   0006 R2       4.700K\u03a9 2B 3    4      R 4.700K\u03a9"), "R2 reloaded: %r" % r)
        keys(s, "F4")


def main():
    run_scenarios((quick_from_fresh_start, probe_and_live_reading, engineer_session))


if __name__ == "__main__":
    main()
