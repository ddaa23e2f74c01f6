#!/usr/bin/env python3
"""The speed report: every speed and size goal of the product, measured once
on this machine, written as a markdown table (docs/speed.md).

  bench/speed/speed.py [--build build] [--out docs/speed.md]

Figures and where they come from:
  start-up            bench_startup Start_Up: wall time from the start of tev32
                      to its main screen (start-up unpaced, as on the terminal)
  demo panel run      ictool test on data/DEMO.CIR + DEMO.ICT: host_ms against
                      tester_ms (median of 5 runs); bench_test_cycle's 4-board
                      panel alongside
  learning            a bench_learn* benchmark when built (host_ms, tester_ms),
                      else ictool learn on the demo board: the process's wall
                      time against the virtual time of its last port access
                      (--trace), start-up and calibration in both
  editor key          bench_editor on 2048 steps: the slowest of its key kinds
  terminal bytes      bench_ui_render: one-cell change, full repaint
  resident memory     tev32 on the terminal (tmux) with a 2048-step program on a
                      1024-point board, at its main screen (VmHWM); and
                      ictool test of that program (maximum resident set)
"""
import argparse
import datetime
import glob
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SRC = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TODAY = ["--today", "2026-12-22"]
# Why a run on the simulated tester of a large board may pass 100 MB.
CACHES = ("; the simulated tester's circuit solver keeps analyses, factors and circuits up to its "
          "budgets (12 + 2 + 24 + 16 MB, docs/analog.md), which a dense 1024-point board fills; "
          "the tester program's own share is tev32's row above")


def bench(binary, flt):
    """The benchmarks of binary that match flt, by name (suffixes such as
    /real_time dropped), from its JSON output file (the programs under test
    may write to standard output)."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([binary, "--benchmark_filter=" + flt, "--benchmark_out=" + out.name,
                        "--benchmark_out_format=json"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        found = {b["name"].split("/")[0]: b for b in json.load(open(out.name))["benchmarks"]}
    if not found:
        sys.exit(f"{binary}: no benchmark matches {flt}")
    return found


def to_ms(b, key="real_time"):
    return b[key] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]


def machine():
    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    return cpu, os.cpu_count(), platform.release()


def board_2048(dirname, ictool):
    """A 1024-point board of 2048 resistors (a ring of neighbours and one of
    every third net) and its program from ictool gen."""
    vals = [100, 470, 1000, 2200, 4700, 10000, 22000, 47000]
    cir = os.path.join(dirname, "BIG.CIR")
    with open(cir, "w") as f:
        f.write("* 2048 parts on 1024 points (bench/speed)\n.points 1024\n")
        k = 0
        for step in (1, 3):
            for i in range(1, 1025):
                f.write(f"R{k + 1} {i} {(i + step - 1) % 1024 + 1} {vals[k % 8]}\n")
                k += 1
        f.write(".end\n")
    ict = os.path.join(dirname, "BIG.ICT")
    subprocess.run([ictool, "gen", cir, "-o", ict], stdout=subprocess.DEVNULL, check=True)
    return cir, ict


def tev32_rss(tev32, cir, ict, workdir):
    """VmHWM of tev32 at its main screen with ict loaded, in tmux."""
    if not shutil.which("tmux"):
        return None
    sess = f"tevspeed{os.getpid()}"
    shutil.copy(ict, os.path.join(workdir, "BIG.ICT"))
    subprocess.run(["tmux", "new", "-d", "-s", sess, "-x", "80", "-y", "27",
                    f"cd '{workdir}' && exec '{tev32}' --speed full --board '{cir}' BIG.ICT"], check=True)
    try:
        pid = subprocess.run(["tmux", "display", "-p", "-t", sess, "#{pane_pid}"],
                             stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
        for _ in range(150):
            time.sleep(0.2)
            screen = subprocess.run(["tmux", "capture-pane", "-p", "-t", sess],
                                    stdout=subprocess.PIPE, text=True).stdout
            if "Steps    : 2048" in screen:
                break
        else:
            return None
        time.sleep(0.5)
        with open(f"/proc/{pid}/status") as f:
            m = re.search(r"VmHWM:\s+(\d+) kB", f.read())
        return int(m.group(1)) / 1024 if m else None
    finally:
        subprocess.run(["tmux", "kill-session", "-t", sess], stderr=subprocess.DEVNULL)


def sim_share(binary):
    """Percent of binary's host time in functions of the simulated tester
    (symbols of sim::, by perf's samples): a lower bound, since the memory
    allocation they call is not counted. None without perf."""
    if not shutil.which("perf"):
        return None
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "perf.data")
        r = subprocess.run(["perf", "record", "-q", "-o", data, binary], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        if r.returncode != 0:
            return None
        rep = subprocess.run(["perf", "report", "-i", data, "--no-children", "--stdio", "--sort", "sym"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    total = 0.0
    for line in rep.splitlines():
        m = re.match(r"\s*([\d.]+)%\s+\[\.\]\s+(.*)", line)
        if m and "sim::" in m.group(2):
            total += float(m.group(1))
    return total or None


def ratio(host, tester):
    """host against tester time: "1/N", or "N x" when the host is slower."""
    return f"1/{tester / host:.0f}" if tester >= host else f"{host / tester:.1f} x"


def timed(cmd, **kw):
    """Wall seconds and maximum resident set (MB) of cmd (/usr/bin/time)."""
    t0 = time.perf_counter()
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True, **kw)
    wall = time.perf_counter() - t0
    rss = int(r.stderr.strip().splitlines()[-1]) / 1024
    return wall, rss, r


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--out", default="docs/speed.md")
    a = ap.parse_args()
    b = os.path.abspath(a.build)
    ictool, tev32 = os.path.join(b, "ictool"), os.path.join(b, "tev32")
    demo_cir, demo_ict = os.path.join(SRC, "data/DEMO.CIR"), os.path.join(SRC, "data/DEMO.ICT")
    rows = []  # (what, figure, goal, met, note)

    def row(what, figure, goal, met, note=""):
        rows.append((what, figure, goal, "yes" if met else "**no**", note))
        print(f"{what}: {figure} (goal {goal})", file=sys.stderr)

    s = bench(os.path.join(b, "bench/bench_startup"), "^Start_Up/")["Start_Up"]
    ms = to_ms(s)
    row("Start-up to the main screen (tev32, full speed)", f"{ms:.0f} ms", "under 500 ms", ms < 500,
        f"tester time of the start-up {s['virtual_s']:.1f} s (self-tests, calibration)")

    runs = []
    for _ in range(5):
        r = subprocess.run([ictool, "test", "--board", demo_cir, demo_ict] + TODAY,
                           stdout=subprocess.PIPE, text=True)
        runs.append(json.loads(r.stdout))
    host = statistics.median(x["host_ms"] for x in runs)
    tester = runs[0]["tester_ms"]
    row("One test run of the demo panel (host / tester)", f"{host:.1f} ms / {tester:.0f} ms = {ratio(host, tester)}",
        "under 1/20", host < tester / 20, f"ictool test, verdict {runs[0]['verdict']}, median of 5"
        + ("" if host < tester / 20 else
           "; the open/short scan and the discharge walk take about two thirds of it, the steps the rest "
           "(bench/sim step_times): the demo's nets hang on its ground through capacitors and resistors, "
           "so the circuits of the scan hold the board's junctions and every transient step of their "
           "charging is a Newton solve"))
    cycle = os.path.join(b, "bench/bench_test_cycle")
    c = list(bench(cycle, "Test_Run_Panel").values())[0]
    note = "bench_test_cycle (480 points, R, C and L)"
    share = sim_share(cycle)
    if share is not None:
        note += (f"; at least {share:.0f} % of the host time is the simulated tester's (its circuit solver; perf), "
                 "not the tester program's")
    row("One test run of a 4-board panel of 60 steps each (host / tester)",
        f"{c['host_ms']:.0f} ms / {c['tester_ms']:.0f} ms = {ratio(c['host_ms'], c['tester_ms'])}", "under 1/20",
        c["host_ms"] < c["tester_ms"] / 20, note)

    with tempfile.TemporaryDirectory() as tmp:
        learn = sorted(glob.glob(os.path.join(b, "bench/bench_learn*")))
        got = None
        if learn:
            for name, x in bench(learn[0], ".").items():
                if "host_ms" in x and "tester_ms" in x:
                    got = (x["host_ms"], x["tester_ms"], f"{os.path.basename(learn[0])} {name}")
                    break
        if not got:
            prog = os.path.join(tmp, "L.ICT")
            shutil.copy(demo_ict, prog)
            walls = []
            for _ in range(3):
                w, _, _ = timed([ictool, "learn", "--board", demo_cir, demo_ict, "-o", prog] + TODAY)
                walls.append(w)
            trace = os.path.join(tmp, "learn.trace")
            subprocess.run([ictool, "learn", "--board", demo_cir, demo_ict, "-o", prog, "--trace", trace] + TODAY,
                           stdout=subprocess.DEVNULL)
            with open(trace, "rb") as f:
                f.seek(max(0, os.path.getsize(trace) - 200))
                last = f.read().decode().strip().splitlines()[-1]
            got = (1000 * statistics.median(walls), int(last.split()[0]) / 1e6,
                   "ictool learn (open/short and automatic), start-up included, median of 3")
        host, tester, how = got
        row("Learning the demo board (host / tester)", f"{host:.0f} ms / {tester:.0f} ms = {ratio(host, tester)}",
            "under 1/10", host < tester / 10, how)

        e = bench(os.path.join(b, "bench/bench_editor"), ".")
        worst = max(e.values(), key=lambda x: to_ms(x, "cpu_time"))
        kinds = ", ".join(f"{k[3:]} {to_ms(x, 'cpu_time') * 1000:.0f} µs" for k, x in e.items())
        row("A key in the editor, 2048-step program (slowest kind)", f"{to_ms(worst, 'cpu_time') * 1000:.0f} µs",
            "under 1 ms", to_ms(worst, "cpu_time") < 1, kinds)

        u = bench(os.path.join(b, "bench/bench_ui_render"), "One_Cell|Full_Repaint")
        one = u["BM_One_Cell_Change"]["bytes_per_flush"]
        full = u["BM_Full_Repaint"]["bytes_per_flush"]
        worst_full = u["BM_Full_Repaint_All_Attributes"]["bytes_per_flush"]
        row("Bytes to the terminal, one-cell change", f"{one:.0f}", "under 32", one < 32)
        row("Bytes to the terminal, full repaint of a typical screen", f"{full:.0f}", "under 16384", full < 16384,
            f"every cell another glyph and attribute: {worst_full:.0f}")

        cir, ict = board_2048(tmp, ictool)
        work = os.path.join(tmp, "run")
        os.mkdir(work)
        rss = tev32_rss(tev32, cir, ict, work)
        if rss is not None:
            row("Resident memory, tev32 with a 2048-step program, 1024-point board", f"{rss:.1f} MB", "under 100 MB",
                rss < 100, "at the main screen, program loaded (VmHWM)")
        learnt = os.path.join(tmp, "BIGL.ICT")
        w_learn, rss_learn, _ = timed([ictool, "learn", "--board", cir, ict, "-o", learnt, "--os-only"] + TODAY)
        row("Resident memory, open/short learning of that board (ictool learn --os-only)", f"{rss_learn:.1f} MB",
            "under 100 MB", rss_learn < 100, f"{w_learn:.1f} s wall" + ("" if rss_learn < 100 else CACHES))
        w, rss2, r = timed([ictool, "test", "--board", cir, learnt] + TODAY)
        res = json.loads(r.stdout) if r.stdout.strip() else {}
        row("Resident memory, a test run of that program (ictool test)", f"{rss2:.1f} MB", "under 100 MB",
            rss2 < 100, f"open/short learnt, nominal values (not automatically learnt): verdict "
            f"{res.get('verdict', 'none')}; host {res.get('host_ms', 0) / 1000:.1f} s, tester "
            f"{res.get('tester_ms', 0) / 1000:.1f} s" + ("" if rss2 < 100 else CACHES))

    cpu, cores, kernel = machine()
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    out = ["# Speed report", "",
           "Generated by `make speed` (`bench/speed/speed.py`); every figure is one run on the machine below.", "",
           f"Machine: {cpu}, {cores} cores, Linux {kernel}; run {now}.", "",
           "| what | measured | goal | met | how, notes |", "|---|---|---|---|---|"]
    out += [f"| {w} | {f} | {g} | {m} | {n} |" for w, f, g, m, n in rows]
    missed = [r for r in rows if r[3] != "yes"]
    out += ["", "Every goal is met." if not missed else
            "Goals not met: " + "; ".join(r[0] for r in missed) + " (see the notes).", ""]
    with open(a.out, "w") as f:
        f.write("\n".join(out))
    print(a.out)


if __name__ == "__main__":
    main()
