"""Nested windows, a menu and a dialog in tmux: at every step the terminal
shows exactly the page (glyphs and colours), the edited field comes back to
the program, and after closing the screen is what it was."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from tmux_harness import Tmux_Session, require_tmux  # noqa: E402


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def main():
    require_tmux()
    demo = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        seq = lambda: int(read(os.path.join(tmp, "seq")) or 0)  # noqa: E731

        with Tmux_Session([demo, "windows", tmp]) as s:
            step = [0]

            def check(label, keys=()):
                """Sends keys, waits for the program's next key wait, and
                compares the terminal with the page it wrote."""
                s.send_keys(*keys)
                if not s.wait_until(lambda: seq() > step[0], 30):
                    failures.append("%s: the program did not wait for a key again" % label)
                    return None
                s.wait_stable()
                text, attrs = s.capture_pc()
                page_text = read(os.path.join(tmp, "page.txt")).split("\n")[:25]
                page_attr = read(os.path.join(tmp, "page.attr")).split("\n")[:25]
                for r in range(25):
                    if text[r] != page_text[r]:
                        failures.append("%s: row %d text\n  got  %r\n  want %r" % (label, r, text[r], page_text[r]))
                        break
                    if attrs[r] != page_attr[r]:
                        failures.append("%s: row %d colours\n  got  %s\n  want %s" % (label, r, attrs[r], page_attr[r]))
                        break
                want = read(os.path.join(tmp, "page.cursor")).split()
                x, y, shown = s.cursor()
                if want and int(want[2]) == 1 and (not shown or [x, y] != [int(want[0]), int(want[1])]):
                    failures.append("%s: cursor at %d,%d, want %s,%s" % (label, x, y, want[0], want[1]))
                if want and int(want[2]) == 0 and shown:
                    failures.append("%s: cursor shown, want hidden" % label)
                step[0] += 1
                return text, attrs

            base = check("start screen")
            if base is None:
                return report(failures)
            windows = check("nested windows", ["Space"])
            menu = check("menu", ["Space"])
            check("menu, second item", ["Down"])
            check("menu, hot letter", ["s"])
            dialog = check("dialog", ["Enter"])
            check("field cleared", ["C-F5"])
            check("number typed", ["7"])
            check("name field", ["Enter"])
            check("name edited", ["End"])
            check("name edited", ["X"])
            end = check("closed", ["Escape"])
            if menu and "Save" not in menu[0][4]:
                failures.append("menu items not shown: %r" % menu[0][4])
            if dialog and " Board " not in dialog[0][12]:
                failures.append("dialog title missing: %r" % dialog[0][12])
            if windows and "The inner window" not in windows[0][10]:
                failures.append("inner window missing")
            if end:
                if "Item 2, boards 7, name BOARDX, print 0" not in end[0][24]:
                    failures.append("values not returned: %r" % end[0][24])
                # Rows 1-22 were covered by windows only: back to the start.
                for r in range(1, 23):
                    if end[0][r] != base[0][r] or end[1][r] != base[1][r]:
                        failures.append("row %d not restored" % r)
                        break
            s.send_keys("Space")
            if not s.wait_until(lambda: not s.alive(), 30):
                failures.append("the demo did not end")
    return report(failures)


def report(failures):
    for f in failures:
        print(f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
