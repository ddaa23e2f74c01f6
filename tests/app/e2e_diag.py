"""The diagnostics menu of tev32 in tmux on the simulated tester: the I/O-card,
measurement-card and switch tests pass on a sound tester, and each simulated
fault (no measurement card, slow timers, a dead relay) fails the check it
belongs to with its message."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from tmux_harness import Tmux_Session, check, has, keys, main_screen_up, run_scenarios, see, tev32_argv  # noqa: E402

TEV32 = os.path.abspath(sys.argv[1])


def run(tmp, *args, speed="full"):
    return Tmux_Session(tev32_argv(TEV32, *args, speed=speed), cols=80, rows=27, cwd=tmp)


def started(s):
    return main_screen_up(s)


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


def card_self_tests(s, label):
    """From the main screen: the I/O-card test, then the measurement-card
    test; every row of both passes. True when the measurement-card window
    is up (its meter row is then on the screen)."""
    start_test(s, "M-d", "i")
    if see(s, "Test I/O 8254 : ", label + "the I/O-card test window"):
        s.wait_until(lambda: row(s, 15)[41:47] in ("Pass !", "Fail !", "Too Sl", "Too Fa"), 120)
        for r in (11, 13, 15):
            check(row(s, r)[41:47] == "Pass !", label + "I/O card row %d: %r" % (r, row(s, r)[22:54]))
    start_test(s, "Space", "m")
    if not see(s, "Test AC  100 KHz", label + "the measurement-card test window", 120):
        return False
    s.wait_until(lambda: row(s, 19)[60:66] == "Pass !", 120)
    for r in (6, 8, 10, 15, 16, 17, 18, 19):
        check(row(s, r)[60:66] == "Pass !", label + "measurement card row %d: %r" % (r, row(s, r)[34:76]))
    return True


def sound_tester(tmp):
    with run(tmp, "DEMO.ICT") as s:
        check(started(s), "sound tester: did not start")
        s.wait_stable()
        if card_self_tests(s, ""):
            check(row(s, 13)[57:66] == "   Pass !", "meter row: %r" % row(s, 13)[34:76])
        start_test(s, "Space", "s", "Enter", "s")
        if see(s, "Switch Test", "the switch test window", 60):
            s.wait_until(lambda: "." not in map_row(s)[:32], 180)
            check(map_row(s)[:32] == "O" * 32, "every point of the board passes: %r" % map_row(s))
        keys(s, "Space", "p")
        s.send_keys("Enter")
        if see(s, "Pin Finding", "the pin finding window", 30):
            # Only what works there: Esc and the probe; no menu keys on the help line.
            check("Up/Down" not in row(s, 23), "menu key help under pin finding: %r" % row(s, 23))
            check("Esc" in row(s, 24) and "Enter" not in row(s, 24) and "1-9" not in row(s, 24),
                  "pin finding's comment: %r" % row(s, 24))
        keys(s, "Escape", "Escape", "Escape")
        leave(s)


# A card fault: its message at start-up, then the menu check that fails
# (item key, row, columns, text there).
CARD_FAULTS = (
    ("no measurement card", ("--no-meas-card",), "Measure card is not found !", "m", 6, 60, "Fail !"),
    ("slow I/O timer", ("--sim-io-clock", "7000000"), "Too Slow", "i", 15, 41, "Too Slow"),
    ("slow measurement timer", ("--sim-meas-clock", "3047619"), "Too slow", "m", 8, 60, "Too slow"),
)


def card_fault(tmp, what, args, message, item, r, col, want):
    with run(tmp, *args) as s:
        see(s, message, what + ": the start-up message")
        keys(s, "Space")
        check(started(s), what + ": the main screen after the message")
        keys(s, "M-d", item, "Enter")
        check(s.wait_until(lambda: row(s, r)[col:col + len(want)] == want, 60),
              "%s from the menu: %r" % (what, row(s, r)))
        keys(s, "Space", "Escape")
        leave(s)


def card_fault_scenario(case):
    def scenario(tmp):
        card_fault(tmp, *case)
    scenario.__name__ = case[0].replace(" ", "_")
    return scenario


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


def default_pacing(tmp):
    # The card self-tests at the pacing a user gets (no --speed): their timer
    # tests pass as they do unpaced. Waits are generous; only the screen counts.
    with run(tmp, "DEMO.ICT", speed=None) as s:
        check(s.wait_until(lambda: has(s, "V4.20") and has(s, "F1 Test"), 90), "paced: did not start")
        s.wait_stable()
        card_self_tests(s, "paced: ")
        keys(s, "Space", "Escape")
        leave(s)


def main():
    run_scenarios((sound_tester, *map(card_fault_scenario, CARD_FAULTS), dead_relay, default_pacing))


if __name__ == "__main__":
    main()
