"""tev32 end to end in tmux: the engineer learns the demo program on the demo
board. The mask pin editor marks a pin and keeps it; stray capacitance
learning runs with the fixture opened during the settling wait; automatic
learning shows its progress window to its end; F1 then tests the board and
shows PASS. The program saved afterwards holds what was learnt."""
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


def rows(s):
    return s.capture_text()


def raw_program(tmp):
    """The demo program as the step list gives it, before any learning."""
    out = os.path.join(tmp, "DEMO.ICT")
    subprocess.run([sys.executable, os.path.join(DATA, "..", "tools", "make_demo_ict.py"),
                    os.path.join(DATA, "DEMO.LST"), out], check=True)
    return out


def dump(path):
    r = subprocess.run([ICTOOL, "dump", path], capture_output=True, text=True)
    check(r.returncode == 0, "ictool dump: %s" % r.stderr)
    return json.loads(r.stdout) if r.returncode == 0 else {"steps": [], "mask_pins": []}


def engineer(tmp):
    raw_program(tmp)
    # Paced as a user sees it: the settling wait of stray learning lasts its
    # second, in which the fixture is opened.
    argv = tev32_argv(TEV32, "--board", os.path.join(DATA, "DEMO.CIR"), "DEMO.ICT", speed=None)
    with Tmux_Session(argv, cols=80, rows=27, cwd=tmp) as s:
        check(main_screen_up(s), "main screen")
        # Mask pin editor: pin 2 marked, the count follows; Esc keeps the list.
        keys(s, "M-e", "e", "Enter")
        see(s, "Set Mask Pin Editor", "the mask pin editor")
        check(has(s, "Current Pin : 1 ") and has(s, "Total Mask Pin : 0 "), "cursor on pin 1, nothing masked")
        keys(s, "Right", "Right", "Space")
        check(any(" 0001 ..*..." in l for l in rows(s)), "pin 3 marked: %r" % rows(s)[4])
        check(has(s, "Current Pin : 3 ") and has(s, "Total Mask Pin : 1 "), "one pin masked")
        keys(s, "Escape")
        check(s.wait_until(lambda: not has(s, "Set Mask Pin Editor"), 10), "Esc leaves the editor")
        keys(s, "M-e", "e", "Enter")
        see(s, "Set Mask Pin Editor", "the editor again")
        check(any(" 0001 ..*..." in l for l in rows(s)) and has(s, "Total Mask Pin : 1 "), "the mark was kept")
        keys(s, "Right", "Right", "Space", "Escape")  # unmasked again: the open/short test sees every pin
        # Stray capacitance learning: the fixture closes for the discharge walk and
        # is opened during the settling wait; the walk then reads the open fixture.
        keys(s, "M-l", "s", "Enter")
        see(s, "Stray C Learning :", "the stray learning window")
        see(s, "Waiting for the fixture to close", "it waits for the fixture")
        s.send_keys("S-F11")
        check(s.wait_until(lambda: "closed" in rows(s)[25], 10), "fixture closed: %r" % rows(s)[25])
        s.send_keys("S-F11")
        check(s.wait_until(lambda: "open" in rows(s)[25], 10), "fixture opened: %r" % rows(s)[25])
        see(s, "Stray C Learning :  End.", "stray learning done")
        keys(s, "Space")
        # Open/short learning: the fixture is closed again while it waits.
        keys(s, "M-l", "o", "Enter")
        see(s, "Waiting for the fixture to close", "open/short learning waits for the fixture")
        keys(s, "S-F11")
        see(s, "Open/Short Learning", "the open/short learning window")
        see(s, "Press any key", "open/short learning done")
        keys(s, "Space", "Escape")
        # Automatic learning on the closed fixture: its progress window.
        keys(s, "M-l", "a", "Enter")
        see(s, "Auto Learning / Guarding", "the progress window")
        check(has(s, "Total steps :  0080"), "the program's steps counted")
        see(s, "End.", "learning to its end", timeout=120)
        check(any("Progress :" in l and "%" in l for l in rows(s)), "the progress figure")
        keys(s, "Space")
        check(s.wait_until(lambda: not has(s, "Auto Learning"), 10), "the window closes")
        check(not has(s, "Component Error"), "no step left failing")
        # F1: the test of the learnt program passes.
        keys(s, "F1")
        see(s, "TEVRON-6814 TEST", "the test screen")
        see(s, "Component test   : OK", "the components pass")
        check(s.wait_until(lambda: "PASS" in rows(s)[25], 20), "the pass lamp: %r" % rows(s)[25])
        check(any("Open/short test  : OK" in l for l in rows(s)), "the open/short test passes")
        keys(s, "Escape")
        check(main_screen_up(s), "back on the main screen")
        # Save: the name field proposes the program's name; it exists, so entry 33 asks.
        keys(s, "M-f", "s", "Enter")
        see(s, "Save  File", "the save selector opens")
        keys(s, "Enter")
        see(s, "already exists", "entry 33 asked")
        keys(s, "y")
        check(s.wait_until(lambda: not has(s, "Save  File"), 10), "Save closes the selector")
    d = dump(os.path.join(tmp, "DEMO.ICT"))
    by = {}
    for st in d["steps"]:
        by.setdefault(st["part_no"], st)
    check(d.get("mask_pins", []) == [], "the mask list rewritten empty: %r" % d.get("mask_pins"))
    for part in ("C4", "C5"):
        check(part in by and 1e-12 < by[part]["stray"] < 4e-12, "%s stray learnt: %r" % (part, by.get(part, {}).get("stray")))
    check("R22" in by and by["R22"]["guard"] != [], "R22 guarded: %r" % by.get("R22", {}).get("guard"))
    check("R21" in by and 2 in by["R21"]["guard"], "R21 guarded by ground: %r" % by.get("R21", {}).get("guard"))


def main():
    run_scenarios((engineer,))


if __name__ == "__main__":
    main()
