#!/usr/bin/env python3
"""Open/short learning of the 2000-part ladder board (make_scale_board), through
ictool: the ladder's nets are all more than Judge_R apart, so learning finds no
short group, and the test run of the learnt program on the same good board
passes without shorts or opens. The pair scan of learning is the busiest part
of the run for the simulated card (about 2e9 matrix entries a second of tester
time on this board); a card that gave up here read every pair as about 10 ohm.

    ladder_os_learn.py ICTOOL MAKE_SCALE_BOARD
"""
import json
import subprocess
import sys
import tempfile

ICTOOL, MAKE = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


with tempfile.TemporaryDirectory() as tmp:
    made = subprocess.run([MAKE, "ladder", "2000", tmp], stdout=subprocess.PIPE, text=True,
                          check=True).stdout.split()
    board, prog = made[0], made[1]
    learnt = tmp + "/LEARNT.ICT"
    r = subprocess.run([ICTOOL, "learn", "--os-only", "--board", board, prog, "-o", learnt],
                       stdout=subprocess.PIPE, text=True, cwd=tmp)
    out = json.loads(r.stdout)
    check(out["s_table"] == [], "no short group learnt, got %d: %s" %
          (len(out["s_table"]), out["s_table"][:3]))
    # Every net ends in the open table, once: most as isolated, the common
    # net and those with a 100 ohm shunt to it as linked to no other pin.
    nets = 2000 // 2 + 2
    check(sorted(out["o_table"]) == list(range(1, nets + 1)), "open table holds every net once")
    r = subprocess.run([ICTOOL, "test", "--board", board, learnt], stdout=subprocess.PIPE,
                       text=True, cwd=tmp)
    t = json.loads(r.stdout)
    check(t["verdict"] == "PASS" and t["shorts"] == [] and t["opens"] == [],
          "good board passes: %s shorts %s opens %s" % (t["verdict"], t["shorts"][:3], t["opens"][:3]))

print("FAILED" if failures else "OK")
sys.exit(1 if failures else 0)
