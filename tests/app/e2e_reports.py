"""tev32 end to end in tmux: reports and statistics on the small test board.
Two test runs (one passes, one fails with a fault on R2); F7 after the
failing test leaves the failure report in the printer output; the
Statistics menu's views (summary, the per-step lists sorted by failures,
the location grid); the program listing after the sorted view is in program
order again; deleting the statistics with N keeps them and with Y clears
them."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from tmux_harness import TODAY, Tmux_Session, check, has, keys, main_screen_up, run_scenarios, see, tev32_argv  # noqa: E402

TEV32 = os.path.abspath(sys.argv[1])
ICTOOL = os.path.abspath(sys.argv[2])
DATA = os.path.abspath(sys.argv[3])  # tests/data


def screen(s):
    return s.capture_text()


def printed(tmp):
    p = os.path.join(tmp, "PRINTER.OUT")
    if not os.path.exists(p):
        return b""
    with open(p, "rb") as f:
        return f.read()


_last = [None]


def settled(tmp):
    """The printer output did not grow since the last look."""
    n = len(printed(tmp))
    same = n == _last[0]
    _last[0] = n
    if not same:
        import time
        time.sleep(0.5)
    return same


def menu_item(s, menu_key, letter):
    """Opens a menu with Alt-letter and runs the item of the hot letter."""
    keys(s, menu_key, letter, "Enter")


def reports(tmp):
    board = os.path.join(DATA, "SMALL.CIR")
    # The small program, open/short and component learnt on its board.
    subprocess.run([ICTOOL, "learn", "--board", board, os.path.join(DATA, "SMALL.ICT"), "-o",
                    os.path.join(tmp, "SMALL.ICT"), "--today", TODAY], check=True, capture_output=True)
    argv = tev32_argv(TEV32, "--board", board, "SMALL.ICT")
    with Tmux_Session(argv, cols=80, rows=27, cwd=tmp) as s:
        check(main_screen_up(s), "main screen")
        # A passing test, then a failing one: R2 too high.
        keys(s, "S-F11")
        see(s, "Component test   : OK", "the first test passes")
        keys(s, "C-F12")
        s.send_text("fault value:R2=5.6k")
        keys(s, "Enter")
        check(s.wait_until(lambda: "open" in screen(s)[25], 10), "released after the pass")
        keys(s, "S-F11")
        see(s, "Component Error", "the failure listing")
        check(printed(tmp) == b"", "printing is off: nothing printed by the test")
        keys(s, "F7")
        check(s.wait_until(lambda: b"Part_No:R2" in printed(tmp), 10), "F7 printed the failures")
        out = printed(tmp)
        check(out.startswith(b"Board:SMALL BOARD  (12-22-2026 ") and b"\nGroup : 1\n" in out,
              "the report's heading: %r" % out[:60])
        check(b"\x1b4Part_No:R2      \x1b5  P0003-0004" in out, "the part number line in italics")
        check(has(s, "Component Error"), "the listing stays after F7")
        keys(s, "Escape")
        check(s.wait_until(lambda: not has(s, "TEVRON-6814 TEST"), 10), "back to the main screen")

        # Statistics: the failures per step over all boards, most failures first.
        menu_item(s, "M-s", "c")
        see(s, "Board Statistic", "the summary")
        check(any("Total :     1/2     ( 50.00%)" in l for l in screen(s)), "one board of two failed")
        check("R2           1          0       50.00%" in screen(s)[10],
              "R2 first: %r" % screen(s)[10])
        keys(s, "End")
        check("R2" not in screen(s)[10] and "0.00%" in screen(s)[20], "End: the last page: %r" % screen(s)[10])
        keys(s, "Home")
        check("R2" in screen(s)[10], "Home: the first page again")
        keys(s, "Escape")
        check(s.wait_until(lambda: not has(s, "High_Err"), 10), "Esc closes the list")
        keys(s, "Escape")
        # Today's failures.
        menu_item(s, "M-s", "t")
        check(s.wait_until(lambda: "R2" in screen(s)[10], 10), "today: R2 first: %r" % screen(s)[10])
        keys(s, "Escape", "Escape")
        # The listing after the sorted views: program order again.
        before = len(printed(tmp))
        menu_item(s, "M-p", "a")
        check(s.wait_until(lambda: len(printed(tmp)) > before + 500, 20), "the listing printed")
        # Keys typed while it prints are read by its Esc poll: wait for its end.
        check(s.wait_until(lambda: not has(s, "Printing, please wait") and settled(tmp), 30), "the listing ended")
        listing = printed(tmp)[before:]
        check(listing.startswith(b"Board Name : SMALL BOARD\n\n\n 0001 R1 "), "step 1 is R1: %r" % listing[:60])
        check(b"\n 0002 R2 " in listing or b"\n+0002 R2 " in listing, "step 2 is R2")
        # The location grid.
        menu_item(s, "M-s", "l")
        see(s, "Total errors:1", "one failing step on the grid")
        check(has(s, "Location is undefined:0"), "no undefined location")
        keys(s, "Escape", "Escape")

        # Deleting: N keeps the counters, Y clears them.
        menu_item(s, "M-s", "s")
        see(s, "Delete all statistics counters", "the question")
        keys(s, "n")
        menu_item(s, "M-s", "c")
        check(s.wait_until(lambda: "50.00%" in screen(s)[10], 10), "N kept them: %r" % screen(s)[10])
        keys(s, "Escape", "Escape")
        menu_item(s, "M-s", "s")
        see(s, "Delete all statistics counters", "the question again")
        keys(s, "y")
        menu_item(s, "M-s", "c")
        see(s, "High_Err", "the list again")
        check(any("Total :     0/0     (  0.00%)" in l for l in screen(s)), "Y cleared the board counters")
        check("0          0        0.00%" in screen(s)[10], "and the steps' counters: %r" % screen(s)[10])
        keys(s, "Escape", "Escape")


def main():
    run_scenarios((reports,))


if __name__ == "__main__":
    main()
