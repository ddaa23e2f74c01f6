"""The terminal is restored on every way out: normal end, the fatal exit
and a fatal signal; a resize repaints, and a terminal smaller than 80 x 25
shows a notice until it is large enough."""
import os
import signal
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from tmux_harness import Tmux_Session, require_tmux  # noqa: E402


def fmt(s, f):
    return s._tmux("display-message", "-p", "-t", s.name, f).stdout.strip()


# Runs the demo, then reports its status and the terminal's modes.
AFTER = 'echo "exit status $?"; stty -a | tr " " "\\n" | grep -x -e -icanon -e icanon -e -echo -e echo | tr "\\n" " "; echo; sleep 60'


def run(demo, *args):
    return ["sh", "-c", '"$0" "$@"; ' + AFTER, demo, *args]


def main():
    require_tmux()
    demo = sys.argv[1]
    failures = []

    def ended(s, label, status=None):
        def report():
            return [l for l in s.capture_text() if l.startswith("exit status")]
        if not s.wait_until(lambda: report() and any("echo" in l for l in s.capture_text()), 30):
            failures.append("%s: did not end" % label)
            return
        if fmt(s, "#{alternate_on}") != "0":
            failures.append("%s: alternate screen left on" % label)
        if status is not None and report()[0].split()[2] != str(status):
            failures.append("%s: %s, want %s" % (label, report()[0].strip(), status))
        modes = [l for l in s.capture_text() if "icanon" in l]
        if not modes or "-icanon" in modes[0] or "-echo" in modes[0]:
            failures.append("%s: terminal modes not restored: %r" % (label, modes))

    # The fatal exit: message, status, terminal back.
    with Tmux_Session(run(demo, "fatal", "-")) as s:
        s.wait_stable()
        if fmt(s, "#{alternate_on}") != "1":
            failures.append("fatal: the program does not use the alternate screen")
        s.send_keys("Space")
        ended(s, "fatal", 3)
        if not any("Menu aleady exist" in l for l in s.capture_text()):
            failures.append("fatal: message not shown after the restore")

    with tempfile.TemporaryDirectory() as tmp:
        # Signals that end the program, whatever their kind.
        for sig in [signal.SIGTERM, signal.SIGUSR1, signal.SIGALRM, signal.SIGPIPE, signal.SIGUSR2,
                    signal.SIGVTALRM, signal.SIGXCPU, signal.SIGRTMIN + 3]:
            label = signal.strsignal(sig)
            with Tmux_Session(run(demo, "windows", tmp)) as s:
                s.wait_stable()
                pid = int(fmt(s, "#{pane_pid}"))
                with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                    child = int(f.read().split()[0])  # the demo under the shell we started
                os.kill(child, sig)
                ended(s, label, 128 + sig)

        # Resize: notice below 80 x 25, full repaint above; then a normal end.
        with Tmux_Session(run(demo, "windows", tmp), cols=100, rows=30) as s:
            s.wait_stable()
            s.resize(60, 20)
            s.wait_stable()
            if not any("80 x 25" in l for l in s.capture_text()):
                failures.append("resize: no notice on a small terminal")
            s.resize(80, 25)
            s.wait_stable()
            text = s.capture_text()
            with open(os.path.join(tmp, "page.txt"), encoding="utf-8") as f:
                want = f.read().split("\n")[:25]
            if text != want:
                failures.append("resize: screen not repainted")
            for k in ["Space", "Space", "Escape", "Escape", "Space"]:
                s.send_keys(k)
                s.wait_stable()
            ended(s, "normal end", 0)

    # The shell command: the terminal is handed over in its own modes and
    # taken back with a full repaint.
    with tempfile.TemporaryDirectory() as tmp:
        cmd = "stty -a > %s/stty.txt; echo done > %s/done" % (tmp, tmp)
        with Tmux_Session(run(demo, "shell", cmd)) as s:
            s.wait_stable()
            s.send_keys("Space")
            if not s.wait_until(lambda: os.path.exists(os.path.join(tmp, "done")), 30):
                failures.append("shell: the command did not run")
            else:
                with open(os.path.join(tmp, "stty.txt")) as f:
                    modes = f.read().split()
                if "icanon" not in modes or "echo" not in modes:
                    failures.append("shell: the command got a raw terminal")
                if not s.wait_until(lambda: any("Back from the command" in l for l in s.capture_text()), 30):
                    failures.append("shell: screen not taken back")
                elif fmt(s, "#{alternate_on}") != "1" or "\u2591" not in s.capture_text()[5]:
                    failures.append("shell: screen not repainted")
            s.send_keys("Space")
            ended(s, "after the shell", 0)

    for f in failures:
        print(f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
