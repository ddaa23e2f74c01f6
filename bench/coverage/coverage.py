#!/usr/bin/env python3
"""Fault coverage and false calls of test programs on the simulated tester.

  bench/coverage/coverage.py [--build build] [-j 3] [--good-runs 100]
      [--board BOARD.CIR:PROG.ICT]... [--fault TEXT]... [--out docs/coverage.md]
      [--json OUT.json]

For each board (default: data/DEMO, data/PSU, data/LOGIC) it makes every single
fault of the board file that applies: each part open; each R, C and L off by
its step's tolerance plus a margin, up and down; each diode, transistor and
photo-coupler reversed; each transistor and FET swapped for the other polarity
(a model of that polarity is added to a copy of the board file); a short
between every two nets that one part joins; each nail open. `--fault` replaces
that list (for a quick check). Every fault is one `ictool test` run; the good
board is tested `--good-runs` times with seeds 1, 2, ...

A fault is detected when the run fails and names the part (a failed step of
it or of its parallel combination) or its pins (a failed step on them, the
open/short table). A missed fault gets its reason from the program and the
board: no step covers it (no step on the part's nets, its step masked, a net
without a nail, only other parts' steps that read the same with the fault);
no guard can separate it (a small capacitor's share beside larger ones, shorted
nets that are one net of the open/short table already, the part's own step
reading the same with the fault); below the tolerance (the covering step,
measured with the fault, moves but reads inside its limits).
"""
import argparse
import concurrent.futures
import json
import os
import platform
import re
import subprocess
import sys
import tempfile
import time

SCALE = [("meg", 1e6), ("f", 1e-15), ("p", 1e-12), ("n", 1e-9), ("u", 1e-6), ("m", 1e-3),
         ("k", 1e3), ("g", 1e9), ("t", 1e12)]


def spice_value(text):
    m = re.match(r"([-+]?[0-9]*\.?[0-9]+(?:e[-+]?[0-9]+)?)([a-z]*)", text.lower())
    if not m:
        return None
    v = float(m.group(1))
    for s, k in SCALE:
        if m.group(2).startswith(s):
            return v * k
    return v


def fmt_value(v):
    for s, k in (("meg", 1e6), ("k", 1e3), ("", 1), ("m", 1e-3), ("u", 1e-6), ("n", 1e-9),
                 ("p", 1e-12)):
        if abs(v) >= k:
            return "%.6g%s" % (v / k, s)
    return "%.6g" % v


def fmt_farad(v):
    """A capacitance as marked on parts: microfarads up from 1 uF."""
    return "%gu" % float("%.6g" % (v * 1e6)) if v >= 1e-6 else fmt_value(v)


# Nodes per element letter, and which of them a step measures across.
NODES = {"r": 2, "c": 2, "l": 2, "w": 2, "d": 2, "q": 3, "m": 3, "j": 3, "k": 4, "u": 4}


class Board:
    """The parts of a board file as far as the faults need them."""

    def __init__(self, path):
        self.path = path
        self.parts = []      # dicts: name, kind, nodes, value, model
        self.models = {}     # name -> (type, params text)
        self.points = None
        lines = []
        with open(path, encoding="latin-1") as f:
            raw = f.read().splitlines()[1:]  # the title line
        for ln in raw:
            ln = ln.split(";", 1)[0].rstrip()
            if not ln.strip() or ln.lstrip().startswith("*"):
                continue
            if ln.lstrip().startswith("+") and lines:
                lines[-1] += " " + ln.lstrip()[1:]
            else:
                lines.append(ln.strip())
        for ln in lines:
            w = ln.split()
            key = w[0].lower()
            if key == ".end":
                break
            if key == ".points":
                self.points = int(w[1])
            elif key == ".model":
                m = re.match(r"\.model\s+(\S+)\s+(\w+)", ln, re.I)
                self.models[m.group(1).lower()] = (m.group(2).upper(), ln[m.end():].strip())
            elif key.startswith("."):
                continue
            else:
                kind = key[0]
                n = NODES.get(kind, 2)
                p = {"name": w[0].upper(), "kind": kind, "nodes": [x.lower() for x in w[1:1 + n]],
                     "value": None, "model": None}
                rest = w[1 + n:]
                if kind in "rcl" and rest:
                    p["value"] = spice_value(rest[0])
                elif kind in "dqmjku" and rest:
                    p["model"] = rest[0].lower()
                if kind in "wl":
                    # A trace's or a winding's own resistance (R=), a trace 0.005 ohm by default.
                    r = [spice_value(x[2:]) for x in rest if x.lower().startswith("r=")]
                    p["res"] = r[0] if r else (0.005 if kind == "w" else 0)
                self.parts.append(p)
        if self.points is None:
            self.points = max([int(x) for p in self.parts for x in p["nodes"] if x.isdigit()] + [0])

    def point(self, node):
        """The fixture point of a net, or None for a net without a nail."""
        return int(node) if node.isdigit() and 1 <= int(node) <= self.points else None

    def nets(self):
        return sorted({x for p in self.parts for x in p["nodes"]},
                      key=lambda x: (not x.isdigit(), int(x) if x.isdigit() else 0, x))


def measured_nodes(p):
    """The two nets a part's step measures across (collector/emitter, drain/source)."""
    if p["kind"] in "qmj":
        return [p["nodes"][0], p["nodes"][2]]
    if p["kind"] in "ku":
        return [p["nodes"][0], p["nodes"][1]]
    return p["nodes"][:2]


def load_program(tool, prog, today):
    r = subprocess.run([tool, "dump", prog, "--today", today], stdout=subprocess.PIPE,
                       text=True, check=True)
    return json.loads(r.stdout)


def step_pins(s):
    return {s["pin1"], s["pin2"]}


def step_all_pins(s):
    return {s["pin1"], s["pin2"]} | set(x for x in s.get("guard", []) if x)


def tolerance(s, up):
    """A step's tolerance in the direction of the fault, as a fraction."""
    t = s.get("tol_hi" if up else "tol_low")
    return (t or 10) / 100.0


def swap_models(board):
    """Models of the other polarity for every transistor and FET model, as
    (original name -> new name) and the lines to add to the board file."""
    other = {"NPN": "PNP", "PNP": "NPN", "NMOS": "PMOS", "PMOS": "NMOS", "NJF": "PJF",
             "PJF": "NJF"}
    names, lines = {}, []
    for name, (typ, params) in board.models.items():
        if typ in other:
            new = name + "_swp"
            names[name] = new
            lines.append(".model %s %s %s" % (new, other[typ], params))
    return names, lines


def write_board_copy(board, extra, out):
    with open(board.path, encoding="latin-1") as f:
        text = f.read().splitlines()
    res, done = [], False
    for ln in text:
        if not done and ln.strip().lower().startswith(".end"):
            res.extend(extra)
            done = True
        res.append(ln)
    if not done:
        res.extend(extra)
    with open(out, "w", encoding="latin-1") as f:
        f.write("\n".join(res) + "\n")


class Case:
    def __init__(self, text, kind, part=None, nodes=None):
        self.text, self.kind, self.part, self.nodes = text, kind, part, nodes or []
        self.result = None
        self.outcome = None
        self.reason = ""


def covering_steps(board, prog, p):
    """Steps of the program across the nets that a part's step measures."""
    pts = [board.point(x) for x in measured_nodes(p)]
    if p["kind"] in "ku":
        # Relay and photo-coupler steps: the input's + side on Pin2, the rest
        # of the part's pins among Pin1 and the guard pins.
        every = [board.point(x) for x in p["nodes"]]
        if None in every:
            return [], every
        return [s for s in prog["steps"] if not s["mask"] and s["pin2"] == every[0]
                and set(every) <= step_all_pins(s)], every
    if None in pts:
        return [], pts
    steps = [s for s in prog["steps"] if not s["mask"] and step_pins(s) == set(pts)]
    # The part's own steps first.
    return sorted(steps, key=lambda s: s["part_no"].upper() != p["name"]), pts


def parallel_parts(board, p):
    nets = set(measured_nodes(p))
    return [q["name"] for q in board.parts
            if q is not p and len(set(q["nodes"]) & nets) == 2 and len(nets) == 2]


def make_faults(board, prog, margin, swaps):
    cases = []
    for p in board.parts:
        cases.append(Case("open:" + p["name"], "open", p))
    for p in board.parts:
        if p["kind"] in "rcl" and p["value"]:
            steps, _ = covering_steps(board, prog, p)
            for up in (True, False):
                tol = tolerance(steps[0], up) if steps else 0.10
                v = p["value"] * (1 + tol + margin if up else 1 - tol - margin)
                cases.append(Case("value:%s=%s" % (p["name"], fmt_value(v)), "value", p))
    for p in board.parts:
        if p["kind"] in "dqu":
            cases.append(Case("reverse:" + p["name"], "reverse", p))
    for p in board.parts:
        if p["kind"] in "qmj" and p["model"] in swaps:
            cases.append(Case("wrong:%s=%s" % (p["name"], swaps[p["model"]]), "wrong", p))
    pairs = []
    for p in board.parts:
        ns = sorted(set(p["nodes"]))
        for i in range(len(ns)):
            for j in range(i + 1, len(ns)):
                if (ns[i], ns[j]) not in pairs:
                    pairs.append((ns[i], ns[j]))
    for a, b in pairs:
        cases.append(Case("short:%s,%s" % (a, b), "short", nodes=[a, b]))
    for n in board.nets():
        pt = board.point(n)
        if pt is not None:
            cases.append(Case("nail:%d" % pt, "nail", nodes=[n]))
    return cases


def parse_fault(board, text):
    kind, arg = text.split(":", 1)
    kind = kind.lower()
    if kind in ("open", "value", "reverse", "wrong"):
        name = arg.split("=", 1)[0].upper()
        p = next(q for q in board.parts if q["name"] == name)
        return Case(text, kind, p)
    if kind == "short":
        return Case(text, kind, nodes=[x.strip().lower() for x in arg.split(",")])
    return Case(text, kind, nodes=[arg.strip()])


def run_tool(args):
    t0 = time.monotonic()
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    wall = time.monotonic() - t0
    if r.returncode not in (0, 1):
        raise RuntimeError("%s: exit %d: %s" % (" ".join(args), r.returncode, r.stderr.strip()))
    return json.loads(r.stdout), wall


def named(board, prog, c, res):
    """Whether a failing run names the faulted part or its pins."""
    failed = res.get("failed_steps", [])
    os_groups = res.get("shorts", []) + res.get("opens", [])
    if c.part is not None:
        names = {c.part["name"]} | set(parallel_parts(board, c.part))
        pts = {board.point(x) for x in c.part["nodes"]} - {None}
        if any(s["part_no"].upper() in names for s in failed):
            return True
        by_no = {s["step"]: s for s in prog["steps"]}
        if any(f["step"] in by_no and step_pins(by_no[f["step"]]) <= pts for f in failed):
            return True
        return any(pts & set(g) for g in os_groups)
    pts = {board.point(x) for x in c.nodes} - {None}
    if c.kind == "short" and any(len(pts & set(g)) == len(pts) == 2 for g in res.get("shorts", [])):
        return True
    if c.kind == "nail" and any(pts & set(g) for g in res.get("opens", [])):
        return True
    return bool(pts) and pts <= failed_pins(prog, res, guards=c.kind == "nail")


def failed_pins(prog, res, guards=False):
    """The pins of the failed steps (with their guard pins: a nail on a guard
    pin fails the step that guards it)."""
    by_no = {s["step"]: s for s in prog["steps"]}
    pins = set()
    for f in res.get("failed_steps", []):
        s = by_no.get(f["step"])
        if s:
            pins |= step_all_pins(s) if guards else step_pins(s)
    return pins


# How much the contacts of a step's two nails vary between closings (ohm):
# 0.02 ohm each, by a factor of 1 to 2 (the fixture's defaults).
NAIL_SPREAD = 0.04

# The figure of a step's reading that its limits judge.
KEY = {"ZEN": "v_zen", "TR": "v_ce"}


def figure(step, v):
    if isinstance(v, dict):
        return v.get(KEY.get(step["type_name"], ""), None)
    return v if isinstance(v, (int, float)) else None


def show(step, v):
    f = figure(step, v)
    if f is None:
        return "-"
    return fmt_value(f / 100.0) + " V" if isinstance(v, dict) else fmt_value(f)


def measure_step(tool, board_path, prog_path, today, step, fault=None):
    args = [tool, "measure", "--board", board_path, prog_path, "--today", today,
            "--step", str(step["step"])]
    if fault:
        args += ["--fault", fault]
    r = subprocess.run(args, stdout=subprocess.PIPE, text=True, check=True)
    return json.loads(r.stdout)["steps"][0]["mea"]


def covered_reason(tool, board_path, prog_path, today, c, step):
    """Why a step across the faulted part passed: it reads the same as on the
    good board (another path carries its test current: no guard separates the
    part; or the step is another part's, which does not read this one), or its
    reading moved but stayed inside the tolerance."""
    p = c.part
    good = measure_step(tool, board_path, prog_path, today, step)
    bad = measure_step(tool, board_path, prog_path, today, step, c.text)
    g, b, std = figure(step, good), figure(step, bad), figure(step, step["std"])
    own = step["part_no"].upper() == p["name"]
    text = "step %d%s reads %s, %s on the good board, std %s" % (
        step["step"], "" if own else " (%s's)" % step["part_no"].upper(), show(step, bad),
        show(step, good), show(step, step["std"]))
    if g is None or b is None or not std:
        return "below the tolerance (%s)" % text
    band = abs(std) * min(tolerance(step, True), tolerance(step, False))
    if abs(b - g) < 0.25 * band:
        if not own:
            return "no step covers it (no step of its own; %s)" % text
        return "no guard can separate it (%s: another path carries the test current)" % text
    if g:
        up = b > g
        text += ": %+.1f %% against %d %% %s" % (
            100.0 * (b - g) / abs(g), round(100 * tolerance(step, up)), "up" if up else "down")
    if p["kind"] == "r" and p["value"] and p["value"] < 10 and g > p["value"]:
        # Wires and nails lie in every loop; beside a small part they are a large share.
        text += ("; the fixture's wires and nails add %s ohm to the %s ohm part, more or less "
                 "at each closing" % (fmt_value(float("%.2g" % (g - p["value"]))), fmt_value(p["value"])))
    return "below the tolerance (%s)" % text


def capacitance_share(board, p, par):
    """A capacitor's share of the capacitance across its nets, with the parallel
    capacitors that hold the rest (None when it has none beside it)."""
    caps = [q for q in board.parts if q["name"] in par and q["kind"] == "c" and q["value"]]
    if p["kind"] != "c" or not p["value"] or not caps:
        return None, caps
    return p["value"] / (p["value"] + sum(q["value"] for q in caps)), caps


def joined_text(board, nodes):
    """The parts that join two nets, with the resistance of traces and windings."""
    out = []
    for q in board.parts:
        if set(nodes) <= set(q["nodes"]):
            out.append(q["name"] + (" (%s ohm)" % fmt_value(q["res"]) if q.get("res") else ""))
    return ", ".join(out)


def miss_reason(board, prog, c, tool, board_path, prog_path, today):
    s_table = [set(g) for g in prog.get("s_table", [])]
    used = set()
    for s in prog["steps"]:
        if not s["mask"]:
            used |= step_all_pins(s)
    if c.part is not None:
        p = c.part
        steps, pts = covering_steps(board, prog, p)
        if None in pts:
            nodes = p["nodes"] if p["kind"] in "ku" else measured_nodes(p)
            bare = [n for n, x in zip(nodes, pts) if x is None]
            return "no step covers it (net %s without a nail)" % ", ".join(bare)
        if not steps:
            masked = [s["step"] for s in prog["steps"] if s["mask"] and s["part_no"].upper() == p["name"]]
            if masked:
                return "no step covers it (its step %s is masked)" % ", ".join(str(x) for x in masked)
            return "no step covers it"
        par = parallel_parts(board, p)
        share, caps = capacitance_share(board, p, par)
        if share is not None and share < min(tolerance(s, False) for s in steps):
            return ("no guard can separate it (beside %s: its %s is %s %% of the capacitance "
                    "across these nets, inside every tolerance)" % (
                        ", ".join("%s %s" % (q["name"], fmt_farad(q["value"])) for q in caps),
                        fmt_farad(p["value"]), "%.2g" % (100 * share)))
        if c.kind == "reverse" and p["kind"] in "rclw":
            return "below the tolerance (the part has no polarity)"
        return covered_reason(tool, board_path, prog_path, today, c, steps[0])
    pts = [board.point(x) for x in c.nodes]
    if c.kind == "short":
        if None in pts:
            bare = [n for n, x in zip(c.nodes, pts) if x is None]
            return "no step covers it (net %s without a nail)" % ", ".join(bare)
        joined = joined_text(board, c.nodes)
        if any(set(pts) <= g for g in s_table):
            # What the 0.1 ohm bridge takes off the part that joins the nets, against
            # how much the two nails' contacts vary between closings.
            low = [q for q in board.parts if set(c.nodes) <= set(q["nodes"]) and q.get("res")]
            drop = max([q["res"] - q["res"] * 0.1 / (q["res"] + 0.1) for q in low] or [0])
            if low and drop >= NAIL_SPREAD:
                if not any(s["part_no"].upper() in {q["name"] for q in low}
                           for s in prog["steps"] if not s["mask"]):
                    return ("no step covers it (one net in the open/short table, joined by %s, which "
                            "has no step of its own: the bridge takes %s ohm off it)" % (
                                joined, fmt_value(float("%.2g" % drop))))
                return ("below the tolerance (one net in the open/short table, joined by %s, whose "
                        "step passes with the bridge taking %s ohm off it)" % (
                            joined, fmt_value(float("%.2g" % drop))))
            return ("no guard can separate it (one net in the open/short table, joined by %s: "
                    "the 0.1 ohm bridge beside it changes the path by %s ohm, less than the "
                    "nails' contacts vary)" % (joined or "a low path", fmt_value(float("%.2g" % drop))))
        return "below the tolerance (joined by %s, no step reads the short)" % joined
    pt = pts[0]
    in_table = any(pt in g for g in s_table)
    if pt not in used and not in_table:
        return "no step covers it (no step uses point %d)" % pt
    return "below the tolerance (point %d is used, no step reads the open nail)" % pt


def run_board(a, tool, board_path, prog_path, tmp, pool):
    board = Board(board_path)
    prog = load_program(tool, prog_path, a.today)
    swaps, extra = swap_models(board)
    copy = os.path.join(tmp, os.path.basename(board_path))
    write_board_copy(board, extra, copy)
    if a.fault:
        cases = [parse_fault(board, f) for f in a.fault]
    else:
        cases = make_faults(board, prog, a.margin, swaps)
    # The runs' records go to a database of their own, not beside the caller.
    base = [tool, "test", "--board", copy, prog_path, "--today", a.today, "--db", os.path.join(tmp, "RESULTS.DB")]
    t0 = time.monotonic()
    futs = {pool.submit(run_tool, base + ["--fault", c.text]): c for c in cases}
    good = [pool.submit(run_tool, base + ["--seed", str(i + 1)]) for i in range(a.good_runs)]
    for f, c in futs.items():
        c.result, _ = f.result()
    good_res = [f.result() for f in good]
    wall = time.monotonic() - t0
    for c in cases:
        res = c.result
        if res["verdict"] != "PASS":
            if named(board, prog, c, res):
                c.outcome = "detected"
            else:
                pins = failed_pins(prog, res)
                c.outcome = "detected elsewhere"
                c.reason = "fails at pins %s" % ",".join(str(x) for x in sorted(pins))
        else:
            c.outcome = "missed"
            c.reason = miss_reason(board, prog, c, tool, copy, prog_path, a.today)
    false_calls = [(i + 1, r) for i, (r, _) in enumerate(good_res) if r["verdict"] != "PASS"]
    tester = [r["tester_ms"] for r, _ in good_res]
    host = [r["host_ms"] for r, _ in good_res]
    walls = [w for _, w in good_res]
    return {
        "board": board_path, "program": prog_path, "parts": len(board.parts),
        "steps": len(prog["steps"]), "cases": cases, "false_calls": false_calls,
        "good_runs": a.good_runs,
        "tester_ms": sum(tester) / len(tester) if tester else 0,
        "host_ms": sum(host) / len(host) if host else 0,
        "process_s": sum(walls) / len(walls) if walls else 0,
        "wall_s": wall,
    }


def machine():
    cpu = platform.processor() or "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for ln in f:
                if ln.startswith("model name"):
                    cpu = ln.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, %d cores, %s %s" % (cpu, os.cpu_count() or 0, platform.system(), platform.release())


def report(results, a):
    out = []
    w = out.append
    w("| board | parts | steps | faults | detected | elsewhere | missed | false calls | "
      "tester ms/run | host ms/run | process s/run | wall s |")
    w("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for r in results:
        cs = r["cases"]
        n = lambda o: sum(1 for c in cs if c.outcome == o)
        w("| %s | %d | %d | %d | %d | %d | %d | %d of %d | %.0f | %.0f | %.2f | %.0f |" % (
            os.path.basename(r["board"]), r["parts"], r["steps"], len(cs), n("detected"),
            n("detected elsewhere"), n("missed"), len(r["false_calls"]), r["good_runs"],
            r["tester_ms"], r["host_ms"], r["process_s"], r["wall_s"]))
    w("")
    w("Per kind of fault (the test fails, named or elsewhere / all):")
    w("")
    kinds = ["open", "value", "reverse", "wrong", "short", "nail"]
    w("| board | " + " | ".join(kinds) + " |")
    w("|---|" + "---|" * len(kinds))
    for r in results:
        cells = []
        for k in kinds:
            cs = [c for c in r["cases"] if c.kind == k]
            cells.append("%d / %d" % (sum(1 for c in cs if c.outcome != "missed"), len(cs)))
        w("| %s | %s |" % (os.path.basename(r["board"]), " | ".join(cells)))
    for r in results:
        miss = [c for c in r["cases"] if c.outcome != "detected"]
        w("")
        w("### %s: faults not named" % os.path.basename(r["board"]))
        w("")
        if not miss:
            w("None: every fault fails the test and names its part or pins.")
        else:
            w("| fault | outcome | reason |")
            w("|---|---|---|")
            for c in miss:
                w("| `%s` | %s | %s |" % (c.text, c.outcome, c.reason))
        if r["false_calls"]:
            w("")
            w("False calls (seeds): " + ", ".join(
                "%d (%s)" % (s, ", ".join(f["part_no"] for f in res.get("failed_steps", []))
                             or res["verdict"]) for s, res in r["false_calls"]))
    return "\n".join(out) + "\n"


def write_below_marker(path, marker, text):
    """Rewrites what stands below marker in the file at path (the marker is added when missing)."""
    old = open(path).read() if os.path.exists(path) else marker + "\n"
    if marker not in old:
        old += "\n" + marker + "\n"
    with open(path, "w") as f:
        f.write(old.split(marker)[0] + marker + "\n\n" + text)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--tool", help="the ictool to run (default: BUILD/ictool)")
    ap.add_argument("-j", "--jobs", type=int, default=3)
    ap.add_argument("--good-runs", type=int, default=100)
    ap.add_argument("--margin", type=float, default=0.05,
                    help="added to a step's tolerance for value faults (fraction)")
    ap.add_argument("--today", default="2026-12-22")
    ap.add_argument("--board", action="append",
                    help="BOARD.CIR:PROG.ICT (default: the demo, PSU and LOGIC boards)")
    ap.add_argument("--fault", action="append", help="only these faults (every board)")
    ap.add_argument("--out", help="markdown file; its part after the marker line is replaced")
    ap.add_argument("--json", help="every case as JSON")
    a = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    data = os.path.join(here, "..", "..", "data")
    boards = a.board or ["%s/%s.CIR:%s/%s.ICT" % (data, b, data, b) for b in ("DEMO", "PSU", "LOGIC")]
    tool = os.path.abspath(a.tool or os.path.join(a.build, "ictool"))
    results = []
    with tempfile.TemporaryDirectory() as tmp, \
            concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for spec in boards:
            b, p = spec.rsplit(":", 1)
            results.append(run_board(a, tool, b, p, tmp, pool))
    table = report(results, a)
    head = ("Measured on %s, `-j %d`, %s, margin %g %%.\n\n" % (
        machine(), a.jobs, time.strftime("%Y-%m-%d"), a.margin * 100))
    if a.out:
        write_below_marker(a.out, "<!-- coverage table: written by bench/coverage/coverage.py -->", head + table)
    else:
        sys.stdout.write(head + table)
    if a.json:
        with open(a.json, "w") as f:
            json.dump([{"board": r["board"], "false_calls": [s for s, _ in r["false_calls"]],
                        "tester_ms": r["tester_ms"], "host_ms": r["host_ms"],
                        "cases": [{"fault": c.text, "kind": c.kind, "outcome": c.outcome,
                                   "reason": c.reason} for c in r["cases"]]}
                       for r in results], f, indent=1)


if __name__ == "__main__":
    main()
