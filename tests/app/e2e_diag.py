"""The diagnostics menu of tev32 in tmux on the simulated tester: the I/O-card,
measurement-card and switch tests pass on a sound tester, and each simulated
fault (no measurement card, slow timers, a dead relay) fails the check it
belongs to with its message."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from tmux_harness import Tmux_Session, check, has, keys, run_scenarios, see  # noqa: E402

TEV32 = os.path.abspath(sys.argv[1])


def run(tmp, *args):
    return Tmux_Session([TEV32, "--speed", "full", *args], cols=80, rows=27, cwd=tmp)


def started(s):
    return s.wait_until(lambda: has(s, "V4.20") and has(s, "F1"), 30)


def row(s, r):
    return s.capture_text()[r]


def map_row(s):
    """The first row of the pin map of the switch windows: points 1-64."""
    return row(s, 4)[9:9 + 64]


def start_test(s, *ks):
    """The keys up to the Enter that starts a long test, then Enter alone:
    the screen keeps changing while it runs."""
    keys(s, *ks)
    s.send_keys("Enter")


def leave(s):
    keys(s, "M-x", "y")


def sound_tester(tmp):
    with run(tmp, "DEMO.ICT") as s:
        check(started(s), "sound tester: did not start")
        s.wait_stable()
        start_test(s, "M-d", "i")
        if see(s, "Test I/O 8254 : ", "the I/O-card test window"):
            s.wait_until(lambda: row(s, 15)[41:47] == "Pass !", 120)
            for r in (11, 13, 15):
                check(row(s, r)[41:47] == "Pass !", "I/O card row %d: %r" % (r, row(s, r)[22:54]))
        start_test(s, "Space", "m")
        if see(s, "Test AC  100 KHz", "the measurement-card test window", 120):
            s.wait_until(lambda: row(s, 19)[60:66] == "Pass !", 120)
            for r in (6, 8, 10, 15, 16, 17, 18, 19):
                check(row(s, r)[60:66] == "Pass !", "measurement card row %d: %r" % (r, row(s, r)[34:76]))
            check(row(s, 13)[57:66] == "   Pass !", "meter row: %r" % row(s, 13)[34:76])
        start_test(s, "Space", "s", "Enter", "s")
        if see(s, "Switch Test", "the switch test window", 60):
            s.wait_until(lambda: "." not in map_row(s)[:32], 180)
            check(map_row(s)[:32] == "O" * 32, "every point of the board passes: %r" % map_row(s))
        keys(s, "Space", "Escape", "Escape")
        leave(s)


def missing_card(tmp):
    with run(tmp, "--no-meas-card") as s:
        see(s, "Measure card is not found !", "no measurement card: the start-up message")
        keys(s, "Space")
        check(started(s), "no measurement card: the main screen after the message")
        keys(s, "M-d", "m", "Enter")
        check(s.wait_until(lambda: row(s, 6)[60:66] == "Fail !", 60), "no measurement card: the register check fails")
        keys(s, "Space", "Escape")
        leave(s)


def slow_io_timer(tmp):
    with run(tmp, "--sim-io-clock", "7000000") as s:
        see(s, "Too Slow", "slow I/O timer at start-up")
        keys(s, "Space")
        check(started(s), "slow I/O timer: the main screen after the message")
        keys(s, "M-d", "i", "Enter")
        check(s.wait_until(lambda: row(s, 15)[41:49] == "Too Slow", 60), "slow I/O timer from the menu: %r" % row(s, 15))
        keys(s, "Space", "Escape")
        leave(s)


def slow_meas_timer(tmp):
    with run(tmp, "--sim-meas-clock", "3047619") as s:
        see(s, "Too slow", "slow measurement timer at start-up")
        keys(s, "Space")
        check(started(s), "slow measurement timer: the main screen")
        keys(s, "M-d", "m", "Enter")
        check(s.wait_until(lambda: row(s, 8)[60:68] == "Too slow", 60),
              "slow measurement timer from the menu: %r" % row(s, 8))
        keys(s, "Space", "Escape")
        leave(s)


def dead_relay(tmp):
    with run(tmp, "--sim-relay", "S:5:open", "DEMO.ICT") as s:
        check(started(s), "dead relay: did not start")
        s.wait_stable()
        start_test(s, "M-d", "s", "Enter", "s")
        if see(s, "Switch Test", "dead relay: the switch test window", 60):
            s.wait_until(lambda: "." not in map_row(s)[:32], 180)
            want = "OOOOX" + "O" * 27
            check(map_row(s)[:32] == want, "dead relay: only point 5 fails: %r" % map_row(s))
        keys(s, "Space", "Escape", "Escape")
        leave(s)


def main():
    run_scenarios((sound_tester, missing_card, slow_io_timer, slow_meas_timer, dead_relay))


if __name__ == "__main__":
    main()
