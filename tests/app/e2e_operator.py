"""tev32 end to end in tmux: the operator's shift as `make run` starts it. The
demo program is loaded; closing the fixture tests a good board (PASS); a board
with a missing part (the panel line's fault) fails with the part in the
failure listing; F5 shows the location map; F7 prints the failure report
(read back with `ictool print-view`); Esc goes back to the main screen, whose
status frame counts the two boards; Alt-X leaves."""
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from tmux_harness import TODAY, Tmux_Session, printed_text, check, has, keys, main_screen_up, run_scenarios, see, tev32_argv  # noqa: E402

TEV32 = os.path.abspath(sys.argv[1])
ICTOOL = os.path.abspath(sys.argv[2])
DATA = os.path.abspath(sys.argv[3])  # data/: the demo board and its program


def screen(s):
    return s.capture_text()


def printed(tmp):
    return printed_text(ICTOOL, tmp)


def missing_part(board, ict):
    """A part of the loaded program whose absence its own step reports: the
    first resistor step whose open fault `ictool test` sees on that step."""
    d = json.loads(subprocess.run([ICTOOL, "dump", ict, "--today", TODAY], check=True,
                                  capture_output=True, text=True).stdout)
    for st in d["steps"]:
        if st["type_name"] != "R" or st["mask"]:
            continue
        r = subprocess.run([ICTOOL, "test", "--board", board, ict, "--fault", "open:" + st["part_no"]],
                           capture_output=True, text=True, cwd=os.path.dirname(ict))
        if r.returncode == 1 and any(f["part_no"] == st["part_no"] for f in json.loads(r.stdout)["failed_steps"]):
            return st["part_no"], d["board"]["name"], d["board"]["steps"]
    return None, d["board"]["name"], 0


def operator(tmp):
    # As `make run`: a scratch directory with a copy of the demo program.
    run = os.path.join(tmp, "run")
    os.mkdir(run)
    shutil.copy(os.path.join(DATA, "DEMO.ICT"), run)
    board = os.path.join(DATA, "DEMO.CIR")
    scratch = os.path.join(tmp, "tool")
    os.mkdir(scratch)
    shutil.copy(os.path.join(DATA, "DEMO.ICT"), scratch)
    part, name, steps = missing_part(board, os.path.join(scratch, "DEMO.ICT"))
    if not check(part is not None, "a resistor of the demo program whose absence its step sees"):
        return
    argv = tev32_argv(TEV32, "--board", board, "DEMO.ICT")
    with Tmux_Session(argv, cols=80, rows=27, cwd=run) as s:
        check(main_screen_up(s), "main screen")
        check(any("║ %-21s║" % name in l for l in screen(s)[:23]), "the demo program is loaded: %r" % screen(s)[4])
        # A good board: closing the fixture starts the test.
        keys(s, "S-F11")
        see(s, "TEVRON-6814 TEST", "the test screen")
        check(s.wait_until(lambda: "PASS" in screen(s)[25], 30), "the pass lamp: %r" % screen(s)[25])
        check(any("Component test   : OK" in l for l in screen(s)), "the components pass")
        # The fixture is released after the pass; a board without the part goes in.
        check(s.wait_until(lambda: "open" in screen(s)[25], 10), "released after the pass: %r" % screen(s)[25])
        keys(s, "C-F12")
        s.send_text("fault open:" + part)
        keys(s, "Enter")
        keys(s, "S-F11")
        see(s, "Component Error", "the failure listing")
        check(s.wait_until(lambda: "FAIL" in screen(s)[25], 30), "the fail lamp: %r" % screen(s)[25])
        listing = [l for l in screen(s)[:23] if re.search(r"\b%s\b" % re.escape(part), l)]
        check(listing, "%s in the failure listing" % part)
        check(any("Boards  :  50.00%" in l for l in screen(s)), "one board of two failed")
        # The location map, and back to the listing.
        keys(s, "F5")
        see(s, "Total errors:1", "F5: the location map")
        keys(s, "F5")
        see(s, "Component Error", "F5 again: the listing")
        # F7: the failure report on the printer.
        check(printed(run) == "", "printing is off: nothing printed by the test")
        keys(s, "F7")
        check(s.wait_until(lambda: "Part_No:" + part in printed(run), 20), "F7 printed the report")
        out = printed(run)
        check(out.startswith("Board:%s  (12-22-2026 " % name), "the report's heading: %r" % out[:60])
        check("\nGroup : 1\n" in out, "the report's group")
        check(re.search(r"<i>Part_No:%s\s*</i>" % re.escape(part), out) is not None,
              "the part number line in italics: %r" % out)
        keys(s, "Escape")
        check(s.wait_until(lambda: not has(s, "TEVRON-6814 TEST"), 10), "Esc: back to the main screen")
        see(s, "F1 Test", "the main screen's keys")
        # The status frame again, with the program's figures.
        rows = screen(s)
        check(any("Steps    : %04d" % steps in l for l in rows), "the status frame: %r" % rows[3:22])
        # The statistics counters: two boards, one failed.
        keys(s, "M-s", "c", "Enter")
        see(s, "Board Statistic", "the statistics summary")
        check(any("Total :     1/2     ( 50.00%)" in l for l in screen(s)), "one board of two failed")
        keys(s, "Escape", "Escape")
        # Alt-X: the changed program (its counters) is saved over DEMO.ICT, then the program ends.
        keys(s, "M-x")
        see(s, "The program has changed, save it ? (Y/N)", "Alt-X asks to save")
        keys(s, "y")
        see(s, "Save  File", "the save dialog")
        keys(s, "Enter")
        see(s, "The file already exists, overwrite it ? (Y/N)", "over the file it was loaded from")
        keys(s, "y")
        see(s, "Leave TEVRON-6814 ? (Y/N)", "then the exit question")
        s.send_keys("y")
        check(s.wait_until(lambda: not s.alive(), 20), "Alt-X ends the program: %r" % screen(s)[:12])
    check(os.path.exists(os.path.join(run, "ICT.CNF")), "the settings written at the exit")
    d = json.loads(subprocess.run([ICTOOL, "dump", os.path.join(run, "DEMO.ICT"), "--today", TODAY],
                                  capture_output=True, text=True).stdout or "{}")
    stats = d.get("board_stats", {})
    check((stats.get("test"), stats.get("fail")) == (2, 1), "the saved counters: %r" % stats)


def main():
    run_scenarios((operator,))


if __name__ == "__main__":
    main()
