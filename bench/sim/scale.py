#!/usr/bin/env python3
"""The simulated tester at scale: per board shape and size, generates the board
and its program (make_scale_board) and measures every step with ictool.

  bench/sim/scale.py [--build build] [--sizes 50,200,800] [--shapes ladder,isolated]

Per run it prints a markdown table row:
  host s / tester s: of the steps alone, taken as the run of every step less
                     the run of step 1 only (start-up, board read and discharge
                     walk cancel), scaled by N/(N-1);
  ratio:             host / tester time of the steps;
  host per step;
  peak MB:           maximum resident set of `ictool measure` of every step
                     (/usr/bin/time -v), and its wall time for the whole run.
"""
import argparse
import json
import os
import re
import subprocess
import sys


def run_timed(cmd):
    r = subprocess.run(["/usr/bin/time", "-v"] + cmd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, check=True)
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr).group(1))
    m = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (?:(\d+):)?(\d+):([\d.]+)", r.stderr)
    wall = int(m.group(1) or 0) * 3600 + int(m.group(2)) * 60 + float(m.group(3))
    return wall, rss


def in_process(tool, args):
    r = subprocess.run([tool] + args, stdout=subprocess.PIPE, text=True, check=True)
    return json.loads(r.stdout)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--sizes", default="50,200,800")
    ap.add_argument("--shapes", default="ladder,isolated")
    a = ap.parse_args()
    bench = os.path.join(a.build, "bench")
    out = os.path.join(bench, "scale")
    os.makedirs(out, exist_ok=True)
    print("| shape | parts | steps | host s | tester s | host/tester | host per step | "
          "ictool wall s | peak MB |")
    print("|---|---|---|---|---|---|---|---|---|")
    for shape in a.shapes.split(","):
        for n in [int(x) for x in a.sizes.split(",")]:
            made = subprocess.run([os.path.join(bench, "make_scale_board"), shape, str(n), out],
                                  stdout=subprocess.PIPE, text=True, check=True).stdout.split()
            board, prog, steps = made[0], made[1], int(made[2])
            args = ["measure", "--board", board, prog]
            wall, rss = run_timed([os.path.join(a.build, "ictool")] + args)
            full = in_process(os.path.join(bench, "scale_measure"), args)
            one = in_process(os.path.join(bench, "scale_measure"), args + ["--step", "1"])
            k = steps / (steps - 1) if steps > 1 else 1
            host = (full["host_s"] - one["host_s"]) * k
            tester = (full["tester_s"] - one["tester_s"]) * k
            print("| %s | %d | %d | %.2f | %.2f | %.2f | %.2f ms | %.2f | %.0f |" %
                  (shape, n, steps, host, tester, host / tester if tester > 0 else float("nan"),
                   1000 * host / steps, wall, rss / 1024), flush=True)


if __name__ == "__main__":
    sys.exit(main())
