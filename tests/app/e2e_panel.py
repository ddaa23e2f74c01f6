"""tev32 end to end in tmux: a panel of four boards (tests/data/FLOW_PANEL.CIR)
with its program made by the tools (generated, then learnt on the board). The
failures are printed after each board (Printing ON). A good panel passes with
every group marked O; a panel with a missing part on its third board fails with
that group marked X and only group 3 printed; with two retries set the same
panel takes longer (the failing board is measured again after a re-press),
fails again, and the press is released and stays open: the station waits for
the next panel instead of testing again by itself."""
import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from tmux_harness import TODAY, Tmux_Session, printed_text, check, has, keys, main_screen_up, run_scenarios, see, tev32_argv  # noqa: E402

TEV32 = os.path.abspath(sys.argv[1])
ICTOOL = os.path.abspath(sys.argv[2])
DATA = os.path.abspath(sys.argv[3])  # tests/data
BOARD = os.path.join(DATA, "FLOW_PANEL.CIR")
FAULT = "G3:open:R2"


def screen(s):
    return s.capture_text()


def printed(tmp):
    return printed_text(ICTOOL, tmp)


def marks(s):
    """The group marks under the board test window: {group: 'O' or 'X'}."""
    rows = screen(s)
    for n, l in enumerate(rows[:22]):
        if l.startswith("    1  2  3  4"):
            below = rows[n + 1]
            return {g + 1: below[4 + 3 * g] for g in range(4)}
    return {}


def test_time(s):
    m = re.search(r"Test time :\s*([0-9.]+) sec", screen(s)[0])
    return float(m.group(1)) if m else None


def system_setup(s, printing=None, retries=None):
    """Config menu, System setup: Printing (the third field, a choice) and
    Retries (the fifth, typed)."""
    keys(s, "M-c", "Down", "Enter")
    see(s, "System Setup", "the system setup")
    keys(s, "Enter", "Enter")
    if printing is not None and ("Printing       : %s" % printing) not in "".join(screen(s)):
        keys(s, "Space")
    keys(s, "Enter", "Enter")
    if retries is not None:
        keys(s, "C-F5")
        s.send_text(str(retries))
        keys(s, "Enter")
    rows = "".join(screen(s))
    if printing is not None:
        check("Printing       : %s" % printing in rows, "Printing %s" % printing)
    if retries is not None:
        check("Retries        : %d " % retries in rows, "Retries %d" % retries)
    keys(s, "Escape", "Escape")
    check(s.wait_until(lambda: not has(s, "System Setup"), 10), "the setup closed")


def run_panel(s, lamp, what):
    """Closes the fixture on the main screen and waits for the lamp and a
    quiet screen; the fixture is open again after it (the press setting AUTO)."""
    keys(s, "S-F11")
    see(s, "TEVRON-6814 TEST", what + ": the test screen")
    ok = check(s.wait_until(lambda: "lamps: idle " + lamp in screen(s)[25], 30),
               what + ": the %s lamp: %r" % (lamp, screen(s)[25]))
    if ok:
        s.wait_stable(timeout=20, quiet=1.0)


def panel(tmp):
    ict = os.path.join(tmp, "PANEL.ICT")
    r = subprocess.run([ICTOOL, "gen", BOARD, "-o", ict], capture_output=True, text=True)
    check(r.returncode == 0, "the program generated: %s" % r.stderr)
    r = subprocess.run([ICTOOL, "learn", "--board", BOARD, ict, "--today", TODAY], capture_output=True, text=True)
    check(r.returncode == 0, "the program learnt: %s" % r.stderr)
    d = json.loads(subprocess.run([ICTOOL, "dump", ict, "--today", TODAY], capture_output=True,
                                  text=True).stdout or "{}")
    check(d.get("board", {}).get("groups") == 4, "four groups in the program")
    argv = tev32_argv(TEV32, "--board", BOARD, "PANEL.ICT")
    with Tmux_Session(argv, cols=80, rows=27, cwd=tmp) as s:
        check(main_screen_up(s), "main screen")
        check(has(s, "Groups   : 0004"), "the status frame: four groups")
        system_setup(s, printing="ON", retries=0)

        # A good panel: every board passes, nothing to print.
        run_panel(s, "PASS", "good panel")
        check(marks(s) == {1: "O", 2: "O", 3: "O", 4: "O"}, "every group passed: %r" % marks(s))
        check(printed(tmp) == "", "nothing printed for a good panel")
        check(s.wait_until(lambda: "Fix1: open" in screen(s)[25], 10), "released: %r" % screen(s)[25])
        keys(s, "Escape")

        # The third board without R2.
        keys(s, "C-F12")
        s.send_text("fault " + FAULT)
        keys(s, "Enter")
        run_panel(s, "FAIL", "bad board in group 3")
        check(marks(s) == {1: "O", 2: "O", 3: "X", 4: "O"}, "group 3 marked X: %r" % marks(s))
        t0 = test_time(s)
        out = printed(tmp)
        check(out.count("Group : ") == 1 and "Group : 3\n" in out, "group 3 printed, alone: %r" % out)
        check(re.search(r"<i>Part_No:R2\s*</i>\s+P0002-0003", out) is not None, "R2 in group 3's report: %r" % out)
        check(out.startswith("Board:FLOW PANEL  (12-22-2026 "), "the report's heading: %r" % out[:40])
        check(any("Boards  :  12.50%" in l for l in screen(s)), "one board of the eight tested failed: 12.50%")
        check(s.wait_until(lambda: "Fix1: open" in screen(s)[25], 10), "released: %r" % screen(s)[25])
        keys(s, "Escape")

        # Two retries: group 3 is measured again after a re-press and still fails.
        system_setup(s, retries=2)
        run_panel(s, "FAIL", "with retries")
        check(marks(s) == {1: "O", 2: "O", 3: "X", 4: "O"}, "group 3 marked X again: %r" % marks(s))
        t2 = test_time(s)
        check(t0 is not None and t2 is not None and t2 > t0 + 0.4,
              "the retries and the re-press take their time: %r s, before %r s" % (t2, t0))
        out = printed(tmp)
        check(out.count("Group : ") == 2 and out.count("Group : 3\n") == 2, "group 3 printed again, alone")
        # The press released and open: no test starts by itself.
        check(s.wait_until(lambda: "Fix1: open" in screen(s)[25], 10), "released: %r" % screen(s)[25])
        time.sleep(1.5)
        check("Fix1: open" in screen(s)[25] and test_time(s) == t2,
              "the station waits for the next panel: %r %r" % (screen(s)[25], screen(s)[0]))
        check(printed(tmp).count("Group : ") == 2, "no further run printed")
        keys(s, "Escape")
        check(s.wait_until(lambda: not has(s, "TEVRON-6814 TEST"), 10), "back to the main screen")

    # The tool agrees on the groups.
    r = subprocess.run([ICTOOL, "test", "--board", BOARD, ict, "--fault", FAULT, "--retry", "2", "--today", TODAY],
                       capture_output=True, text=True, cwd=tmp)
    res = json.loads(r.stdout or "{}")
    check([g["cmp"] for g in res.get("groups", [])] == [False, False, True, False], "ictool test: %r" % res.get("groups"))


def main():
    run_scenarios((panel,))


if __name__ == "__main__":
    main()
