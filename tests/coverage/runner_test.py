#!/usr/bin/env python3
"""Runs bench/coverage/coverage.py on TINY.CIR (its program generated and
learnt here) with faults of known outcome and checks the classification, the
false-call count and the markdown it writes.

  runner_test.py ICTOOL SOURCE_DIR
"""
import json
import os
import subprocess
import sys
import tempfile

# fault -> (outcome, start of the reason)
EXPECTED = {
    "open:R1": ("detected", ""),                                 # its own step fails
    "value:R3=104": ("missed", "below the tolerance"),           # 4 % inside a 10 % step
    # Across C1 (R * C = 2.2 s): the generation's one step there is C1's C/R step.
    "open:R2": ("missed", "no step covers it (no step of its own; step 2 (C1's) reads"),
    "open:D1": ("missed", "no step covers it (net x without a nail)"),
    "nail:3": ("detected", ""),                                  # the C1 step reads open
}


def main():
    tool, src = sys.argv[1], sys.argv[2]
    board = os.path.join(src, "tests", "coverage", "TINY.CIR")
    fails = []
    with tempfile.TemporaryDirectory() as tmp:
        prog = os.path.join(tmp, "TINY.ICT")
        subprocess.run([tool, "gen", board, "-o", prog], stdout=subprocess.DEVNULL, check=True)
        subprocess.run([tool, "learn", "--board", board, prog, "--seed", "1"],
                       stdout=subprocess.DEVNULL, check=True)
        md = os.path.join(tmp, "coverage.md")
        with open(md, "w") as f:
            f.write("# Intro kept\n\n<!-- coverage table: written by bench/coverage/coverage.py -->\nold table\n")
        out = os.path.join(tmp, "cases.json")
        args = [sys.executable, os.path.join(src, "bench", "coverage", "coverage.py"),
                "--tool", tool, "-j", "3", "--good-runs", "2", "--board", board + ":" + prog,
                "--out", md, "--json", out]
        for f in EXPECTED:
            args += ["--fault", f]
        subprocess.run(args, check=True)
        res = json.load(open(out))
        text = open(md).read()
    if len(res) != 1:
        sys.exit("one board expected, got %d" % len(res))
    r = res[0]
    got = {c["fault"]: c for c in r["cases"]}
    for fault, (outcome, reason) in EXPECTED.items():
        c = got.get(fault)
        if c is None:
            fails.append("%s: not run" % fault)
        elif c["outcome"] != outcome or not c["reason"].startswith(reason):
            fails.append("%s: %s, %r; expected %s, %r..." % (fault, c["outcome"], c["reason"],
                                                           outcome, reason))
    if r["false_calls"]:
        fails.append("false calls on the good board: seeds %s" % r["false_calls"])
    if not r["tester_ms"] > 0:
        fails.append("no tester time")
    if not text.startswith("# Intro kept\n") or "old table" in text or "| TINY.CIR | 5 | 3 | 5 | 2 | 0 | 3 | 0 of 2 |" not in text:
        fails.append("markdown not rewritten below the marker:\n" + text)
    for f in fails:
        print("FAIL:", f)
    sys.exit(1 if fails else 0)


if __name__ == "__main__":
    main()
