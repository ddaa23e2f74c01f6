#!/usr/bin/env python3
"""The demo board's program from `ictool gen` and `ictool learn` alone: it
passes seeded runs on the good board and names at least as many of a fixed
sample of faults as the made demo program (bench/coverage/gen_compare.py,
which judges both programs on the same faults).

  gen_acceptance.py ICTOOL SOURCE_DIR
"""
import json
import os
import subprocess
import sys
import tempfile

GOOD_RUNS = 5

# Every kind of fault whose size does not follow a program's tolerances:
# opens, reversed semiconductors, shorts across a part, open nails, spread
# over the board. Value faults are sized by the made program's tolerances;
# they are compared in docs/gen-coverage.md. open:L4 and open:C3 are parts
# that share their nets with another (R25 through a net without a nail, R26
# across C3), open:R16 one whose input diodes the guard of ground separates.
SAMPLE = [
    "open:R1", "open:C1", "open:DZ1", "open:Q2", "open:U1", "open:R11", "open:J2",
    "open:R16", "open:R17", "open:R21", "open:L2", "open:L4", "open:C3", "open:C6",
    "open:R28", "open:D3", "open:R33",
    "reverse:D1", "reverse:Q1", "reverse:U1", "reverse:D3",
    "short:5,6", "short:10,2", "short:13,3", "short:19,2", "short:33,35", "short:58,59",
    "nail:8", "nail:17", "nail:26", "nail:40", "nail:63",
]


def main():
    tool, src = sys.argv[1], sys.argv[2]
    board = os.path.join(src, "data", "DEMO.CIR")
    made = os.path.join(src, "data", "DEMO.ICT")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "compare.json")
        args = [sys.executable, os.path.join(src, "bench", "coverage", "gen_compare.py"),
                "--tool", tool, "-j", "3", "--good-runs", str(GOOD_RUNS),
                "--board", board + ":" + made, "--json", out, "--keep", tmp]
        for f in SAMPLE:
            args += ["--fault", f]
        subprocess.run(args, stdout=subprocess.DEVNULL, check=True)
        with open(out) as f:
            r = json.load(f)[0]
    fails = []
    if r["faults"] != len(SAMPLE):
        fails.append("%d faults run, %d in the sample" % (r["faults"], len(SAMPLE)))
    if r["false_calls"]:
        fails.append("good runs failing with seeds %s" % r["false_calls"])
    if r["gen_named"] < r["made_named"]:
        lost = [c["fault"] for c in r["cases"]
                if c["made"] == "detected" and c["generated"] != "detected"]
        fails.append("generated names %d, made %d; lost: %s" % (
            r["gen_named"], r["made_named"], " ".join(lost)))
    print("generated: %d of %d named, made: %d; %d good runs" % (
        r["gen_named"], r["faults"], r["made_named"], GOOD_RUNS))
    for f in fails:
        print("FAIL:", f)
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
