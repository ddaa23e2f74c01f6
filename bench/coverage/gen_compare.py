#!/usr/bin/env python3
"""Generated programs against the made ones, on the same faults.

  bench/coverage/gen_compare.py [--build build] [-j 3] [--good-runs 50]
      [--board BOARD.CIR:PROG.ICT]... [--fault TEXT]... [--out docs/gen-coverage.md]
      [--json OUT.json] [--keep DIR]

For each board (default: data/DEMO, data/PSU, data/LOGIC with their programs)
it writes a program with `ictool gen BOARD.CIR` alone, learns it with
`ictool learn --stray --seed 1` on the good board, and runs the fault-coverage
benchmark (coverage.py) on both programs with one fault list: the made
program's (its value faults follow its tolerances), or `--fault`. The good
board is tested `--good-runs` times with the generated program.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
import coverage  # noqa: E402

MARKER = "<!-- gen-coverage table: written by bench/coverage/gen_compare.py -->"


def bom_of(board):
    """The board's bill of materials (BOARD.BOM.csv beside it), None when there is none."""
    bom = os.path.splitext(board)[0] + ".BOM.csv"
    return bom if os.path.exists(bom) else None


def gen_program(tool, board, out, today):
    """`ictool gen` (with the board's bill of materials) and `ictool learn` on the good
    board; returns learning's failed steps."""
    bom = bom_of(board)
    subprocess.run([tool, "gen", board, "-o", out] + (["--bom", bom] if bom else []),
                   stdout=subprocess.DEVNULL, check=True)
    r = subprocess.run([tool, "learn", "--board", board, out, "--seed", "1", "--stray",
                        "--today", today], stdout=subprocess.PIPE, text=True,
                       cwd=os.path.dirname(out))
    if r.returncode not in (0, 1):
        sys.exit("gen_compare: learning %s failed" % out)
    return json.loads(r.stdout).get("failed", [])


def run_coverage(a, tool, board, prog, faults, good_runs, tmp, name):
    out = os.path.join(tmp, name + ".json")
    args = [sys.executable, os.path.join(HERE, "coverage.py"), "--tool", tool, "-j",
            str(a.jobs), "--good-runs", str(good_runs), "--today", a.today,
            "--board", "%s:%s" % (board, prog), "--json", out]
    for f in faults or []:
        args += ["--fault", f]
    # In the scratch folder: the runs leave their results database there.
    subprocess.run(args, stdout=subprocess.DEVNULL, check=True, cwd=tmp)
    with open(out) as f:
        return json.load(f)[0]


def compare(a, tool, spec, tmp):
    board, made = (os.path.abspath(x) for x in spec.rsplit(":", 1))
    name = os.path.splitext(os.path.basename(board))[0]
    prog = os.path.join(os.path.abspath(a.keep or tmp), name + ".GEN.ICT")
    failed = gen_program(tool, board, prog, a.today)
    hand = run_coverage(a, tool, board, made, a.fault, 0, tmp, name + "-made")
    faults = [c["fault"] for c in hand["cases"]]
    gen = run_coverage(a, tool, board, prog, faults, a.good_runs, tmp, name + "-gen")
    steps = len(coverage.load_program(tool, prog, a.today)["steps"])
    return {"board": os.path.basename(board), "made": os.path.basename(made),
            "steps": steps, "learn_failed": failed, "made_cases": hand["cases"],
            "gen_cases": gen["cases"], "false_calls": gen["false_calls"],
            "good_runs": a.good_runs}


def counts(cases):
    det = sum(1 for c in cases if c["outcome"] == "detected")
    fails = sum(1 for c in cases if c["outcome"] != "missed")
    return det, fails


def report(results):
    out = []
    w = out.append
    w("| board | faults | made: named | made: fails | generated steps | generated: named | "
      "generated: fails | good runs passed |")
    w("|---|---|---|---|---|---|---|---|")
    for r in results:
        md, mf = counts(r["made_cases"])
        gd, gf = counts(r["gen_cases"])
        w("| %s | %d | %d | %d | %d | %d | %d | %d of %d |" % (
            r["board"], len(r["made_cases"]), md, mf, r["steps"], gd, gf,
            r["good_runs"] - len(r["false_calls"]), r["good_runs"]))
    for r in results:
        made = {c["fault"]: c for c in r["made_cases"]}
        lost = [c for c in r["gen_cases"]
                if c["outcome"] != "detected" and made[c["fault"]]["outcome"] == "detected"]
        won = [c for c in r["gen_cases"]
               if c["outcome"] == "detected" and made[c["fault"]]["outcome"] != "detected"]
        w("")
        w("### %s: named by one program only" % r["board"])
        w("")
        if r["learn_failed"]:
            w("Steps that failed learning (masked ones included): %s." % " ".join(r["learn_failed"]))
            w("")
        if r["false_calls"]:
            fc = r["false_calls"]
            w("False calls of the generated program: %d of %d good runs (seeds %s%s)." % (
                len(fc), r["good_runs"], ", ".join(str(s) for s in fc[:10]),
                ", ..." if len(fc) > 10 else ""))
            w("")
        if not lost and not won:
            w("None: both programs name the same faults.")
            continue
        w("| fault | named by | the other program |")
        w("|---|---|---|")
        for c in lost:
            w("| `%s` | %s | %s: %s |" % (c["fault"], r["made"], c["outcome"], c["reason"] or ""))
        for c in won:
            m = made[c["fault"]]
            w("| `%s` | generated | %s: %s |" % (c["fault"], m["outcome"], m["reason"] or ""))
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--tool", help="the ictool to run (default: BUILD/ictool)")
    ap.add_argument("-j", "--jobs", type=int, default=3)
    ap.add_argument("--good-runs", type=int, default=50)
    ap.add_argument("--today", default="2026-12-22")
    ap.add_argument("--board", action="append",
                    help="BOARD.CIR:PROG.ICT, PROG the made program (default: DEMO, PSU, LOGIC)")
    ap.add_argument("--fault", action="append", help="only these faults (every board)")
    ap.add_argument("--out", help="markdown file; its part after the marker line is replaced")
    ap.add_argument("--json", help="the counts per board as JSON")
    ap.add_argument("--keep", help="folder for the generated programs (default: a temporary one)")
    a = ap.parse_args()
    data = os.path.normpath(os.path.join(HERE, "..", "..", "data"))
    boards = a.board or ["%s/%s.CIR:%s/%s.ICT" % (data, b, data, b) for b in ("DEMO", "PSU", "LOGIC")]
    tool = os.path.abspath(a.tool or os.path.join(a.build, "ictool"))
    t0 = time.monotonic()
    with tempfile.TemporaryDirectory() as tmp:
        results = [compare(a, tool, spec, tmp) for spec in boards]
    table = report(results)
    head = ("Measured on %s, `-j %d`, %s, %.0f s.\n\n" % (
        coverage.machine(), a.jobs, time.strftime("%Y-%m-%d"), time.monotonic() - t0))
    if a.out:
        coverage.write_below_marker(a.out, MARKER, head + table)
    else:
        sys.stdout.write(head + table)
    if a.json:
        with open(a.json, "w") as f:
            json.dump([{"board": r["board"], "faults": len(r["made_cases"]),
                        "made_named": counts(r["made_cases"])[0],
                        "made_fails": counts(r["made_cases"])[1],
                        "gen_named": counts(r["gen_cases"])[0],
                        "gen_fails": counts(r["gen_cases"])[1],
                        "false_calls": r["false_calls"], "good_runs": r["good_runs"],
                        "learn_failed": r["learn_failed"],
                        "cases": [{"fault": m["fault"], "made": m["outcome"],
                                   "generated": g["outcome"], "reason": g["reason"]}
                                  for m, g in zip(r["made_cases"], r["gen_cases"])]}
                       for r in results], f, indent=1)


if __name__ == "__main__":
    main()
