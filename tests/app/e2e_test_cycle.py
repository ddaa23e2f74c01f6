"""tev32 end to end in tmux: the operator's job on the demo board. Open/short
learning from the Learn menu, a closing fixture starts a test that passes, a
fault typed on the panel line makes the next one fail with its listing, F5
shows the location map, Esc goes back to the main screen; the failure rates
move."""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from tmux_harness import Tmux_Session, check, has, keys, run_scenarios, see, tev32_argv  # noqa: E402

TEV32 = os.path.abspath(sys.argv[1])
DATA = os.path.abspath(sys.argv[2])


def screen(s):
    return s.capture_text()


def operator(tmp):
    shutil.copy(os.path.join(DATA, "DEMO.ICT"), tmp)
    argv = tev32_argv(TEV32, "--board", os.path.join(DATA, "DEMO.CIR"), "DEMO.ICT")
    with Tmux_Session(argv, cols=80, rows=27, cwd=tmp) as s:
        see(s, "F1 Test", "main screen")
        # Open/short learning: the fixture is closed by hand while the command waits.
        keys(s, "M-l", "Enter")
        see(s, "Waiting for the fixture to close", "learning waits for the fixture")
        keys(s, "S-F11")
        see(s, "Open/Short Learning", "the learning window")
        see(s, "Press any key", "learning done")
        check(any("AA" in l and "BB" in l for l in screen(s)[:8]), "the learnt nets on the pin map")
        keys(s, "Space", "Escape")
        # Open and close the fixture: the armed station starts a test.
        keys(s, "S-F11")
        check(s.wait_until(lambda: "open" in screen(s)[25], 10), "fixture opened: %r" % screen(s)[25])
        keys(s, "S-F11")
        see(s, "TEVRON-6814 TEST", "the test screen")
        see(s, "Component test   : OK", "the components pass")
        check(s.wait_until(lambda: "PASS" in screen(s)[25], 10), "the pass lamp: %r" % screen(s)[25])
        check(any("Open/short test  : OK" in l for l in screen(s)), "the open/short test passes")
        check(any("Boards  :   0.00%" in l for l in screen(s)), "no board failed yet")
        # A fault on the panel line; the fixture, released after the pass, closes again.
        keys(s, "C-F12")
        s.send_text("fault value:R2=5.6k")
        keys(s, "Enter")
        check(s.wait_until(lambda: "open" in screen(s)[25], 10), "released after the pass: %r" % screen(s)[25])
        keys(s, "S-F11")
        see(s, "Component Error", "the failure listing")
        check(any("R2" in l and "Loc:1B" in l for l in screen(s)), "R2 listed")
        check(any("Boards  :  50.00%" in l for l in screen(s)), "one board of two failed")
        check(s.wait_until(lambda: "FAIL" in screen(s)[25], 10), "the fail lamp: %r" % screen(s)[25])
        keys(s, "F5")
        see(s, "Total errors:1", "F5: the location map")
        keys(s, "Escape")
        check(s.wait_until(lambda: not has(s, "TEVRON-6814 TEST"), 10), "Esc: back to the main screen")
        see(s, "F1 Test", "the main screen's keys")


def main():
    run_scenarios((operator,))


if __name__ == "__main__":
    main()
