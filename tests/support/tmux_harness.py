"""End-to-end test helper: runs a program in a detached tmux session of a
given size, sends keys, waits until the screen is stable, and captures the
screen as text and as PC text attributes (foreground | background << 4).

    from tmux_harness import Tmux_Session, require_tmux
    require_tmux()                      # exits with SKIP (77) without tmux
    with Tmux_Session([prog, arg], cols=80, rows=25) as s:
        s.wait_stable()
        s.send_keys("F1", "C-Home")
        text, attrs = s.capture_pc()
"""
import os
import re
import shutil
import subprocess
import sys
import time
import uuid

SKIP = 77

# The day every end-to-end run of tev32 takes as today (--today): the day of
# data/DEMO.ICT's day counters and the unit tests' date, so that no run
# depends on the calendar.
TODAY = "2026-12-22"


def tev32_argv(tev32, *args, speed="full", today=TODAY):
    """The command line of a tev32 run: the fixed date, and unpaced unless
    speed is None (the pacing a user gets)."""
    argv = [tev32, "--today", today]
    if speed is not None:
        argv += ["--speed", speed]
    return argv + list(args)

# ANSI colour number -> PC colour number.
_ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]
_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_OTHER_ESC = re.compile(r"\x1b[\[\]][^a-zA-Z]*[a-zA-Z]")


def require_tmux():
    """Exits with the skip status when tmux cannot be run here."""
    if shutil.which("tmux") is None:
        print("tmux not found: skipped")
        sys.exit(SKIP)


class Tmux_Session:
    def __init__(self, argv, cols=80, rows=25, env=None, cwd=None):
        self.argv = list(argv)
        self.cols, self.rows = cols, rows
        self.env = env
        self.cwd = cwd
        self.socket = "tev-e2e-" + uuid.uuid4().hex[:12]
        self.name = "t"
        self.started = False

    # -- running ------------------------------------------------------------
    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              check=check, capture_output=True, text=True, errors="replace")

    def start(self):
        env = dict(os.environ)
        env.setdefault("LANG", "C.UTF-8")
        env["LC_ALL"] = env.get("LC_ALL") or "C.UTF-8"
        env["TERM"] = "xterm-256color"
        if self.env:
            env.update(self.env)
        cmd = " ".join(_quote(a) for a in self.argv)
        subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "new-session", "-d",
                        "-s", self.name, "-x", str(self.cols), "-y", str(self.rows), cmd],
                       check=True, env=env, cwd=self.cwd)
        self._tmux("set-option", "-t", self.name, "remain-on-exit", "on", check=False)
        self.started = True
        return self

    def close(self):
        if self.started:
            self._tmux("kill-server", check=False)
            self.started = False

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()

    def alive(self):
        r = self._tmux("display-message", "-p", "-t", self.name, "#{pane_dead}", check=False)
        return r.returncode == 0 and r.stdout.strip() == "0"

    def resize(self, cols, rows):
        self._tmux("resize-window", "-t", self.name, "-x", str(cols), "-y", str(rows))
        self.cols, self.rows = cols, rows

    # -- input --------------------------------------------------------------
    def send_keys(self, *keys):
        """tmux key names: F1, S-F1, C-Home, M-x, BTab, Escape, Enter, ..."""
        for k in keys:
            self._tmux("send-keys", "-t", self.name, k)

    def send_text(self, text):
        self._tmux("send-keys", "-t", self.name, "-l", text)

    # -- output -------------------------------------------------------------
    def capture_text(self):
        r = self._tmux("capture-pane", "-p", "-N", "-t", self.name)
        lines = r.stdout.split("\n")[: self.rows]
        return [l.ljust(self.cols)[: self.cols] for l in lines] + [" " * self.cols] * (self.rows - len(lines))

    def capture_cells(self):
        """Rows of (glyph, fg, bg) with ANSI colour indexes 0-15 (None: default)."""
        r = self._tmux("capture-pane", "-p", "-e", "-N", "-t", self.name)
        fg = bg = None
        bold = False
        rows = []
        for line in r.stdout.split("\n")[: self.rows]:
            cells = []
            i = 0
            while i < len(line):
                m = _SGR.match(line, i)
                if m:
                    fg, bg, bold = _apply_sgr(m.group(1), fg, bg, bold)
                    i = m.end()
                    continue
                m = _OTHER_ESC.match(line, i)
                if m:
                    i = m.end()
                    continue
                cells.append((line[i], fg, bg))
                i += 1
            while len(cells) < self.cols:
                cells.append((" ", fg, bg))
            rows.append(cells[: self.cols])
        while len(rows) < self.rows:
            rows.append([(" ", None, None)] * self.cols)
        return rows

    def capture_pc(self):
        """(text rows, attribute rows): each attribute row is 80 two-digit hex
        PC attributes, the format of the page dumps. Default colours read as
        light grey on black."""
        text, attrs = [], []
        for row in self.capture_cells():
            text.append("".join(c[0] for c in row))
            a = ""
            for _, fg, bg in row:
                f = 7 if fg is None else _pc(fg)
                b = 0 if bg is None else _pc(bg)
                a += "%02X" % (f | (b << 4))
            attrs.append(a)
        return text, attrs

    def cursor(self):
        r = self._tmux("display-message", "-p", "-t", self.name, "#{cursor_x} #{cursor_y} #{cursor_flag}")
        x, y, flag = r.stdout.split()
        return int(x), int(y), flag == "1"

    # -- waiting ------------------------------------------------------------
    def wait_until(self, predicate, timeout=30.0, interval=0.05):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if predicate():
                return True
            time.sleep(interval)
        return predicate()

    def wait_stable(self, timeout=30.0, quiet=0.4):
        """Waits until the screen (text and colours) stays the same for `quiet` seconds."""
        end = time.monotonic() + timeout
        last = None
        since = time.monotonic()
        while time.monotonic() < end:
            now = self._tmux("capture-pane", "-p", "-e", "-N", "-t", self.name).stdout
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return True
            time.sleep(0.05)
        raise TimeoutError("screen did not become stable")


def _pc(ansi):
    return _ANSI_TO_PC[ansi & 7] | (ansi & 8)


def _apply_sgr(params, fg, bg, bold):
    ps = [int(p) if p.isdigit() else 0 for p in params.replace(":", ";").split(";")] if params else [0]
    i = 0
    while i < len(ps):
        p = ps[i]
        if p == 0:
            fg = bg = None
            bold = False
        elif p == 1:
            bold = True
        elif p == 22:
            bold = False
        elif 30 <= p <= 37:
            fg = p - 30
        elif p == 39:
            fg = None
        elif 40 <= p <= 47:
            bg = p - 40
        elif p == 49:
            bg = None
        elif 90 <= p <= 97:
            fg = p - 90 + 8
        elif 100 <= p <= 107:
            bg = p - 100 + 8
        elif p in (38, 48) and i + 2 < len(ps) and ps[i + 1] == 5:
            if p == 38:
                fg = ps[i + 2] if ps[i + 2] < 16 else None
            else:
                bg = ps[i + 2] if ps[i + 2] < 16 else None
            i += 2
        elif p in (38, 48) and i + 4 < len(ps) and ps[i + 1] == 2:
            i += 4
        i += 1
    return fg, bg, bold


def _quote(a):
    return "'" + a.replace("'", "'\\''") + "'"


# --- scenario scripts --------------------------------------------------------
# A script collects its failed expectations in `failures` and runs each
# scenario in a fresh temporary directory.

failures = []


def printed_text(ictool, cwd):
    """The printer output of a run in cwd as `ictool print-view` shows it ("" while there is none)."""
    p = os.path.join(cwd, "PRINTER.OUT")
    if not os.path.exists(p):
        return ""
    r = subprocess.run([ictool, "print-view", p], capture_output=True, text=True)
    return r.stdout if r.returncode == 0 else ""


def check(cond, what):
    if not cond:
        failures.append(what)
    return cond


def has(s, text):
    return any(text in line for line in s.capture_text())


def main_screen_up(s, timeout=30):
    """The program's main screen is drawn: the version on the menu bar and the
    function-key line on row 23 of the page (not the panel keys below it,
    which the front end draws before start-up ends)."""
    def up():
        rows = s.capture_text()
        return len(rows) > 23 and "V4.20" in rows[0] and rows[23].startswith(" F1 ")
    return s.wait_until(up, timeout)


def see(s, text, what, timeout=60):
    """A text that should appear: waited for, generously (slow sanitizer builds)."""
    return check(s.wait_until(lambda: has(s, text), timeout), what)


def keys(s, *ks):
    """Sends each key on its own and waits for the screen to settle."""
    for k in ks:
        s.send_keys(k)
        s.wait_stable(quiet=0.3)


def run_scenarios(scenarios):
    """Runs each scenario(tmp) and exits with 1 when any expectation failed."""
    import tempfile
    require_tmux()
    for scenario in scenarios:
        with tempfile.TemporaryDirectory() as tmp:
            try:
                scenario(tmp)
            except Exception as e:  # a hung screen or a crash
                failures.append("%s: %s" % (scenario.__name__, e))
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)
