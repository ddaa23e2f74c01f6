"""Every key of the key table, sent by tmux, reaches the program as its code
and shift state."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from tmux_harness import Tmux_Session, require_tmux  # noqa: E402

S, C, A = 0x02, 0x04, 0x08
KEYS = [
    ("Up", -72, 0), ("Down", -80, 0), ("Left", -75, 0), ("Right", -77, 0),
    ("Home", -71, 0), ("End", -79, 0), ("PPage", -73, 0), ("NPage", -81, 0),
    ("IC", -82, 0), ("DC", -83, 0), ("BTab", -15, S), ("Tab", 9, 0), ("Enter", 13, 0),
    ("Escape", 27, 0), ("BSpace", 8, 0), ("C-BSpace", 127, C), ("C-h", 127, C),
    ("C-Home", -119, C), ("C-End", -117, C), ("C-PPage", -132, C), ("C-NPage", -118, C),
    ("C-Left", -115, C), ("C-Right", -116, C), ("M-/", -53, A), ("C-M-F4", -107, C | A),
    ("C-a", 1, C), ("C-f", 6, C), ("C-z", 26, C), ("a", 97, 0), ("A", 65, S),
    ("F11", -133, 0), ("F12", -134, 0), ("S-F11", -135, S), ("S-F12", -136, S),
    ("C-F11", -137, C), ("C-F12", -138, C), ("M-F11", -139, A), ("M-F12", -140, A),
    ("C-Up", -141, C), ("C-Down", -145, C), ("M-Up", -152, A), ("C-DC", -147, C),
    ("M-1", -59, 0), ("M-0", -68, 0), ("C-j", 10, C),
]
KEYS += [("F%d" % n, -58 - n, 0) for n in range(1, 11)]
KEYS += [("S-F%d" % n, -83 - n, S) for n in range(1, 11)]
KEYS += [("C-F%d" % n, -93 - n, C) for n in range(1, 11)]
KEYS += [("M-F%d" % n, -103 - n, A) for n in range(1, 11)]
SCAN = {c: s for c, s in zip("qwertyuiop", range(16, 26))}
SCAN.update({c: s for c, s in zip("asdfghjkl", range(30, 39))})
SCAN.update({c: s for c, s in zip("zxcvbnm", range(44, 51))})
KEYS += [("M-" + c, -SCAN[c], A) for c in "abcdefghijklmnopqrstuvwxyz"]


def main():
    require_tmux()
    demo = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "keys.log")

        def lines():
            try:
                with open(log) as f:
                    return [l.split() for l in f.read().splitlines()]
            except FileNotFoundError:
                return []

        with Tmux_Session([demo, "keys", log]) as s:
            assert s.wait_until(lambda: os.path.exists(log), 30), "demo did not start"
            s.wait_stable()
            failures = []
            for n, (name, code, shift) in enumerate(KEYS):
                s.send_keys(name)
                if not s.wait_until(lambda: len(lines()) > n, 30):
                    failures.append("%s: nothing received" % name)
                    break
                got = lines()[n]
                if int(got[0]) != code or int(got[1], 16) != shift:
                    failures.append("%s: got %s %s, want %d %02X" % (name, got[0], got[1], code, shift))
            # Ctrl-C is the break, never a key.
            s.send_keys("C-c")
            assert s.wait_until(lambda: lines() and lines()[-1] == ["break"], 30), "no break"
            if len(lines()) != len(KEYS) + 1:
                failures.append("extra keys received: %r" % lines()[len(KEYS):])
        for f in failures:
            print(f)
        print("%d keys, %d failures" % (len(KEYS), len(failures)))
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
