"""tev32 in tmux at the default pacing (speed 1) on the simulated tester:
what the program draws during long work reaches the terminal while the work
runs (the self-test windows of Reset hardware, "Calibrating..."), and a
Ctrl-C pressed as the program starts is answered with the Ctrl-Break question."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from tmux_harness import Tmux_Session, check, has, keys, run_scenarios, see  # noqa: E402

TEV32 = os.path.abspath(sys.argv[1])


def run(tmp):
    return Tmux_Session([TEV32, "DEMO.ICT"], cols=80, rows=27, cwd=tmp)


def started(s):
    return s.wait_until(lambda: has(s, "V4.20") and has(s, "F1 Test"), 30)


def comment_line(s):
    return s.capture_text()[24]


def long_work_is_shown_while_it_runs(tmp):
    with run(tmp) as s:
        check(started(s), "did not start")
        s.wait_stable()
        # Reset hardware: the card self-tests take some 5 s of paced time;
        # their window shows while they run, then closes by itself.
        keys(s, "M-d", "r")
        s.send_keys("Enter")
        see(s, "Test 1st I/O Card", "Reset hardware: the I/O-card self-test window while it runs", 10)
        see(s, "Test Measure Timer", "Reset hardware: the measurement-card self-test while it runs", 10)
        check(s.wait_until(lambda: not has(s, "Test 1st I/O Card"), 60), "Reset hardware: the window closes")
        s.wait_stable()
        # Calibration shows its comment for the seconds it takes.
        keys(s, "M-d", "c")
        s.send_keys("Enter")
        check(s.wait_until(lambda: "Calibrating..." in comment_line(s), 10),
              "Calibration: \"Calibrating...\" while it runs: %r" % comment_line(s))
        check(s.wait_until(lambda: "Calibrating..." not in comment_line(s), 60), "Calibration ends")
        keys(s, "M-x", "y")


def ctrl_c_as_the_program_starts(tmp):
    with run(tmp) as s:
        # As soon as the program has the terminal (the panel status line
        # below the screen): before it, a Ctrl-C ends any process.
        check(s.wait_until(lambda: has(s, "Fix1"), 30, interval=0.002), "the terminal taken")
        s.send_keys("C-c")
        see(s, "Ctrl-Break", "Ctrl-C at start-up: the Ctrl-Break question", 30)
        keys(s, "n")
        check(not has(s, "Ctrl-Break"), "answered N: the question closes")
        check(started(s), "answered N: the main screen")
        keys(s, "M-x", "y")


def main():
    run_scenarios((long_work_is_shown_while_it_runs, ctrl_c_as_the_program_starts))


if __name__ == "__main__":
    main()
