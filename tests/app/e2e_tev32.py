"""tev32 end to end in tmux on the simulated tester: the main screen, the
menus and their keys, the exit and Ctrl-Break questions, a setup dialog,
Load and Save through the file selector, the password key, the usage text
and a missing text file."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from tmux_harness import TODAY, Tmux_Session, check, has, keys, main_screen_up, run_scenarios, see, tev32_argv  # noqa: E402

TEV32 = os.path.abspath(sys.argv[1])
DATA = os.path.abspath(sys.argv[2])


def screen(s):
    return s.capture_text()


def text(s, t):
    s.send_text(t)
    s.wait_stable(quiet=0.3)


def run(tmp, *args, env=None, rows=27, sh_after=False, speed="full", today=TODAY):
    argv = tev32_argv(TEV32, *args, speed=speed, today=today)
    if sh_after:
        after = 'echo "exit status $?"; stty -a | tr " " "\\n" | grep -x -e icanon -e -icanon | tr "\\n" " "; echo; sleep 60'
        argv = ["sh", "-c", '"$0" "$@"; ' + after, *argv]
    return Tmux_Session(argv, cols=80, rows=rows, cwd=tmp, env=env)


def started(s):
    return main_screen_up(s)


def open_title(s):
    """The menu titles shown highlighted: their first cell is not the bar's colour."""
    _, attrs = s.capture_pc()
    return attrs[0]


def main_screen(tmp):
    with run(tmp) as s:
        check(started(s), "main screen: did not start")
        s.wait_stable()
        rows = screen(s)
        check(rows[0][72:78] == " V4.20", "version at column 72: %r" % rows[0][70:80])
        check("\u2554" in rows[3][54:56], "status frame at (54, 3): %r" % rows[3][50:80])
        check(rows[6][67:71] == "0000", "points in the status frame: %r" % rows[6][54:80])
        check(rows[23].startswith(" F1 "), "function-key line: %r" % rows[23])
        check("Fix1" in rows[25], "panel status line below the screen: %r" % rows[25])
        check("F11 Start" in rows[26] and "C-F12 Panel line" in rows[26], "panel keys below it: %r" % rows[26])

        # F11 (the panel's Start) closes the press; the armed station starts a test on
        # the test screen, which refuses a program never learnt and releases the press.
        keys(s, "F11")
        check(s.wait_until(lambda: has(s, "Not ready"), 10), "F11 starts a test")
        check("TEVRON-6814 TEST" in screen(s)[0], "the test screen: %r" % screen(s)[0])
        check("closed" in screen(s)[25], "the fixture shows closed: %r" % screen(s)[25])
        keys(s, "Space")
        check(s.wait_until(lambda: "open" in screen(s)[25], 10), "the press is released: %r" % screen(s)[25])
        keys(s, "Escape")
        check(s.wait_until(lambda: "TEVRON-6814 TEST" not in screen(s)[0], 10), "Esc leaves the test screen")
        # The panel line: what is typed there goes to the simulator only.
        keys(s, "C-F12")
        see(s, "Panel>", "Ctrl-F12 opens the panel line")
        text(s, "close")
        check(not has(s, "Not ready"), "typed panel text does not reach the program")
        keys(s, "Enter")
        see(s, "Not ready", "closing from the panel line starts a test")
        keys(s, "Space")
        check(s.wait_until(lambda: "open" in screen(s)[25], 10), "released again: %r" % screen(s)[25])
        keys(s, "Escape")
        keys(s, "C-F12")
        text(s, "open")
        keys(s, "Enter")
        check("open" in screen(s)[25], "the panel line opens the fixture: %r" % screen(s)[25])
        check("fixture open" in screen(s)[26], "the reply shows below the status: %r" % screen(s)[26])

        # help: the whole list in a box over the page; a key closes it and the page is back.
        page = screen(s)[:25]
        keys(s, "C-F12")
        text(s, "help")
        keys(s, "Enter")
        check(any("relay clear: every relay free" in l for l in screen(s)[:25])
              and any("board FILE: that board" in l for l in screen(s)[:25]), "help shows whole over the page")
        keys(s, "Space")
        check(screen(s)[:25] == page, "the page comes back whole after the help box")
        check("F11 Start" in screen(s)[26], "the keys come back: %r" % screen(s)[26])

        # F10 and every Alt key open their menu; the first item of each shows.
        first_items = ["Load", "Quick", "Open/short", "failures", "Location", "Reset",
                       "Program setup", "No command"]
        for k, item in [("F10", first_items[0])] + list(zip(
                ["M-f", "M-e", "M-l", "M-p", "M-s", "M-d", "M-c", "M-o"], first_items)):
            keys(s, k)
            check(any(item.lower() in l.lower() for l in screen(s)[1:4]), "%s: menu with %r" % (k, item))
            keys(s, "Escape")

        # Wrapping: Left on the first menu opens the last; Right on the last the first;
        # Up on the first item highlights the last ("Exit"); a hot letter only moves.
        keys(s, "F10", "Left")
        check(any("No command" in l for l in screen(s)[1:4]), "Left wraps to the last menu")
        keys(s, "Right")
        check(any("Load" in l for l in screen(s)[1:4]), "Right wraps to the first menu")
        keys(s, "Up")
        txt, attrs = s.capture_pc()
        exit_row = next((r for r in range(1, 12) if "Exit" in txt[r]), None)
        load_row = next((r for r in range(1, 12) if "Load" in txt[r]), None)
        if check(exit_row and load_row, "file menu items shown"):
            col = txt[exit_row].index("Exit")
            check(attrs[exit_row][2 * col:2 * col + 2] != attrs[load_row][2 * col:2 * col + 2],
                  "Up wraps to the last item")
        keys(s, "a")  # About: highlighted, not run
        check(not has(s, "Oct  4 1999"), "a hot letter does not run the command")
        keys(s, "Enter")
        see(s, "Oct  4 1999", "Enter runs About")
        keys(s, "Space", "Escape")

        # Ctrl-C asks; "N" goes on where it was (the setup menu stays open).
        keys(s, "M-c", "C-c")
        see(s, "Ctrl-Break", "Ctrl-C asks the Ctrl-Break question")
        keys(s, "n")
        see(s, "Program setup", "after N the menu is still open")
        keys(s, "Escape")

        # System setup: retries above 3 are refused, the error limit is kept.
        keys(s, "M-c", "Down", "Enter")
        see(s, "System Setup", "system setup opens")
        for _ in range(4):
            keys(s, "Enter")
        keys(s, "C-F5")
        text(s, "7")
        keys(s, "Enter", "Enter", "Enter", "C-F5")
        text(s, "15")
        keys(s, "Enter", "Escape")
        keys(s, "Enter")  # open it again
        rows = screen(s)
        retry = next((l for l in rows if "Retries" in l), "")
        limit = next((l for l in rows if "Error limit" in l), "")
        check(retry.split(":")[-1].strip().startswith("0"), "retries 7 refused: %r" % retry)
        check(limit.split(":")[-1].strip().startswith("15"), "error limit kept: %r" % limit)
        keys(s, "Escape", "Escape")

        # Alt-X, then "Y": ICT.CNF written.
        keys(s, "M-x")
        see(s, "Leave", "Alt-X asks")
        keys(s, "y")
        check(s.wait_until(lambda: os.path.exists(os.path.join(tmp, "ICT.CNF")), 10), "ICT.CNF written")
        cnf = os.path.join(tmp, "ICT.CNF")
        check(os.path.exists(cnf) and os.path.getsize(cnf) == 165, "ICT.CNF holds 165 bytes")
        if os.path.exists(cnf):
            with open(cnf, "rb") as f:
                check(f.read()[65] == 15, "the error limit reached ICT.CNF")


def terminal_restored(tmp):
    with run(tmp, sh_after=True) as s:
        check(started(s), "restore: did not start")
        keys(s, "M-x", "y")
        ok = s.wait_until(lambda: has(s, "exit status"), 20)
        if check(ok, "restore: the program did not end"):
            see(s, "exit status 0", "exit status 0")
            check(any(" icanon" in " " + l for l in screen(s)), "terminal modes restored")
            alt = s._tmux("display-message", "-p", "-t", s.name, "#{alternate_on}").stdout.strip()
            check(alt == "0", "alternate screen left")


def files(tmp):
    shutil.copy(os.path.join(DATA, "DEMO.ICT"), os.path.join(tmp, "DEMO.ICT"))
    os.mkdir(os.path.join(tmp, "SUB"))
    shutil.copy(os.path.join(DATA, "DEMO.ICT"), os.path.join(tmp, "SUB", "INNER.ICT"))
    with run(tmp) as s:
        check(started(s), "files: did not start")
        # Load: browse into SUB through the directory list and load INNER.ICT.
        keys(s, "M-f", "Enter")
        see(s, "File  List", "the selector opens")
        keys(s, "Tab", "Enter")
        see(s, "INNER.ICT", "browsing into SUB lists its files")
        keys(s, "Tab", "Tab", "Enter")
        check(s.wait_until(lambda: not has(s, "File  List"), 10), "Load closes the selector")
        rows = screen(s)
        check(not any(": 0000" in l and "Steps" in l for l in rows), "the loaded program has steps")
        # Save: the name field proposes the program's name; typing DEMO asks 33.
        keys(s, "M-f", "s", "Enter")
        see(s, "Save  File", "the save selector opens")
        keys(s, "C-F5")
        text(s, "DEMO")
        keys(s, "Enter")
        see(s, "already exists", "entry 33 asked")
        keys(s, "y")
        check(s.wait_until(lambda: not has(s, "Save  File"), 10), "Save closes the selector")
        with open(os.path.join(tmp, "DEMO.ICT"), "rb") as a, open(os.path.join(tmp, "SUB", "INNER.ICT"), "rb") as b:
            check(a.read() == b.read(), "DEMO.ICT overwritten with the loaded program")
        # Save through the file list asks entry 32.
        keys(s, "M-f", "s", "Enter", "Tab", "Enter")
        see(s, "Write the program to this file", "entry 32 asked")
        keys(s, "n", "Escape")
        check(not has(s, "Save  File"), "Esc leaves the selector")
        # Ctrl-F2: no password, an empty entry unlocks (nothing to see), then lock asks nothing.
        keys(s, "C-F2")
        see(s, "PASSWORD", "Ctrl-F2 asks the password")
        keys(s, "Enter")
        check(not has(s, "PASSWORD"), "an empty entry is taken")
        keys(s, "M-x", "y")


def password(tmp):
    # A program locked with "PW" (the board record's password field, at byte 4 + 39).
    with open(os.path.join(DATA, "DEMO.ICT"), "rb") as f:
        b = bytearray(f.read())
    b[43:48] = b"PW\0\0\0"
    with open(os.path.join(tmp, "LOCKED.ICT"), "wb") as f:
        f.write(b)
    with run(tmp, "LOCKED.ICT") as s:
        check(started(s), "password: did not start")
        keys(s, "M-c", "Enter")
        see(s, "PASSWORD", "board setup asks the password")
        text(s, "pw")
        keys(s, "Enter")
        see(s, "Password not accept", "a wrong password is refused")
        keys(s, "Space")
        check(not has(s, "Board  Setup"), "board setup stays closed")
        keys(s, "Escape", "C-F2")
        text(s, "PW")
        keys(s, "Enter")
        keys(s, "M-c", "Enter")
        check(has(s, "Board  Setup") and not has(s, "PASSWORD"), "unlocked: board setup opens at once")
        keys(s, "Escape", "Escape", "C-F2")
        see(s, "Close Data File", "Ctrl-F2 offers to lock")
        keys(s, "y", "M-c", "Enter")
        see(s, "PASSWORD", "locked again: the password is asked")
        keys(s, "Escape")
        keys(s, "Space", "Escape", "M-x", "y")


def today_option(tmp):
    # --today is the day the loading rule compares with the program's day: on
    # another day than its own the demo program is saved with that day.
    shutil.copy(os.path.join(DATA, "DEMO.ICT"), os.path.join(tmp, "DEMO.ICT"))
    with run(tmp, "DEMO.ICT", today="2031-03-07") as s:
        check(started(s), "today: did not start")
        keys(s, "M-f", "s", "Enter")
        see(s, "Save  File", "today: the save selector opens")
        keys(s, "C-F5")
        text(s, "SAVED")
        keys(s, "Enter")
        check(s.wait_until(lambda: os.path.exists(os.path.join(tmp, "SAVED.ICT")), 10), "today: saved")
        keys(s, "M-x", "y")
    if os.path.exists(os.path.join(tmp, "SAVED.ICT")):
        with open(os.path.join(tmp, "SAVED.ICT"), "rb") as f:
            saved = f.read()
        check(saved[41:43] == bytes([7, 0]), "the board's day is the 7th: %r" % saved[41:43])


def default_pacing(tmp):
    # Without --speed: the pacing a user gets. Start-up reaches the main screen
    # with the program loaded, and the exit works; waits are generous and only
    # the screen is looked at.
    shutil.copy(os.path.join(DATA, "DEMO.ICT"), os.path.join(tmp, "DEMO.ICT"))
    with run(tmp, "DEMO.ICT", speed=None) as s:
        check(s.wait_until(lambda: has(s, "V4.20") and has(s, "F1 Test"), 90), "paced: did not start")
        check(s.wait_until(lambda: has(s, "Steps    : 0009"), 30), "paced: the program's steps shown")
        check(has(s, "DEMO BOARD"), "paced: the program's board name shown")
        check(s.wait_until(lambda: "Fix1" in screen(s)[25], 30), "paced: the panel line: %r" % screen(s)[25])
        keys(s, "M-x")
        see(s, "Leave", "paced: Alt-X asks", 30)
        keys(s, "y")
        check(s.wait_until(lambda: os.path.exists(os.path.join(tmp, "ICT.CNF")), 30), "paced: ICT.CNF written")


def dos_shell(tmp):
    # The shell runs on the restored terminal; its last command's status is its own
    # business; a shell that cannot start gives entry 28.
    # tmux sets SHELL for what it starts: set it again on the way in.
    with Tmux_Session(["env", "SHELL=/bin/sh", *tev32_argv(TEV32)], rows=27, cwd=tmp) as s:
        check(started(s), "shell: did not start")
        keys(s, "M-f", "d", "Enter")
        check(s.wait_until(lambda: has(s, "Type EXIT"), 10), "the shell's note is shown")
        check(s.wait_until(lambda: has(s, ">> "), 10), "sh shows the >> prompt")
        text(s, "false; exit\r")
        check(s.wait_until(lambda: has(s, "V4.20"), 10), "back from the shell")
        check(not has(s, "could not be started"), "a failed last command is no failure")
        keys(s, "M-x", "y")
    # What the notice says holds in bash too, over a start file with a prompt of its own.
    with open(os.path.join(tmp, ".bashrc"), "w") as f:
        f.write("PS1='user$ '\n")
    for sh in ("/bin/bash", "/bin/sh"):
        if not os.access(sh, os.X_OK):
            continue
        with Tmux_Session(["env", "SHELL=" + sh, "HOME=" + tmp, *tev32_argv(TEV32)], rows=27, cwd=tmp) as s:
            check(started(s), "shell: did not start")
            keys(s, "M-f", "d", "Enter")
            check(s.wait_until(lambda: has(s, ">> "), 10), "%s shows the >> prompt" % sh)
            check(not has(s, "user$"), "%s: the prompt is ours" % sh)
            text(s, "EXIT\r")
            check(s.wait_until(lambda: has(s, "V4.20"), 10), "%s: EXIT comes back" % sh)
            keys(s, "M-x", "y")
    with Tmux_Session(["env", "SHELL=/nonexistent/shell", *tev32_argv(TEV32)], rows=27, cwd=tmp) as s:
        check(started(s), "shell: did not start")
        keys(s, "M-f", "d", "Enter")
        check(s.wait_until(lambda: has(s, "could not be started"), 10), "entry 28 for a missing shell")
        keys(s, "Space", "M-x", "y")


def usage_and_missing_font(tmp):
    r = subprocess.run([TEV32, "/H"], capture_output=True, text=True, timeout=30)
    check(r.returncode == 0 and "[/option]" in r.stdout, "/H prints the usage: %r" % r.stdout)
    r = subprocess.run([TEV32, "x.ict", "/?"], capture_output=True, text=True, timeout=30, stdin=subprocess.DEVNULL)
    check("[/option]" not in r.stdout, "/? after the program is not looked at")
    r = subprocess.run([TEV32, "--help"], capture_output=True, text=True, timeout=30)
    check(r.returncode == 0 and "[/option]" in r.stdout and "--speed N|full" in r.stdout
          and "--today YYYY-MM-DD" in r.stdout, "--help lists the long options too: %r" % r.stdout)
    # A malformed option: its message and status 2, before any terminal is needed.
    for args, message in ((["--speed", "abc"], "--speed takes"), (["--ui", "xyz"], "--ui takes tty or headless"),
                          (["--today", "2026-13-01"], "--today takes a date"), (["--frobnicate"], "unknown option")):
        r = subprocess.run([TEV32, *args], capture_output=True, text=True, timeout=30, stdin=subprocess.DEVNULL)
        check(r.returncode == 2 and message in r.stderr and "--help" in r.stderr,
              "%s: status %d, %r" % (" ".join(args), r.returncode, r.stderr))
    with run(tmp, "NOSUCH.FON", env={"TEV_DATA_DIR": os.path.join(tmp, "none")}) as s:
        check(s.wait_until(lambda: has(s, "Font not found"), 30), "Font not found shown")
        keys(s, "M-x", "y")
        check(s.wait_until(lambda: os.path.exists(os.path.join(tmp, "ICT.CNF")), 10),
              "without texts the exit still works")


def make_run_args(tmp):
    # make run ARGS=... adds arguments; the demo program stays unless ARGS names a program.
    src = os.path.dirname(DATA)
    if not shutil.which("make") or not os.path.exists(os.path.join(src, "Makefile")):
        return
    for args, demo in (("--sim-relay S:5:open", True), ("/M", True), ("/M OTHER.ICT", False), ("", True)):
        r = subprocess.run(["make", "-s", "-n", "-C", src, "run", "ARGS=" + args],
                           capture_output=True, text=True, timeout=60)
        line = [l for l in r.stdout.splitlines() if "tev32 --board" in l]
        check(len(line) == 1, "make -n run %r: %r" % (args, r.stdout[-300:]))
        words = line[0].split() if line else []
        check(args.split() == [w for w in words if w in args.split()], "ARGS %r passed: %r" % (args, line))
        check(("DEMO.ICT" in words) == demo, "ARGS %r: DEMO.ICT %s: %r" % (args, "kept" if demo else "left out", line))


def main():
    run_scenarios((main_screen, terminal_restored, files, today_option, password, dos_shell, usage_and_missing_font,
                   make_run_args, default_pacing))


if __name__ == "__main__":
    main()
