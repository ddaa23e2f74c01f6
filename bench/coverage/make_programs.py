#!/usr/bin/env python3
"""Writes data/PSU.ICT and data/LOGIC.ICT, the test programs of the coverage
benchmark's own boards, the way an engineer makes them: `ictool gen` from the
board file, the corrections below (what the generation cannot know), then
`ictool learn` on the good board with a fixed seed and date.

  bench/coverage/make_programs.py [--build build] [PSU|LOGIC]...
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

# Offsets in a 101-byte step record (after the 4-byte version and 44-byte board record).
HEAD = 48
REC = 101
OFS_STS, OFS_DELAY, OFS_TOL, OFS_STD, OFS_GUARD = 9, 15, 17, 27, 35
# Step types (the Sts field's top five bits).
T_D, T_ZEN = 3, 4

# Per board: corrections before learning, by part number.
#   "std0": a standard of 0, so that learning takes the good board's reading
#           (a diode's forward voltage at the test current is not the 0.65 V the
#           generation enters; a zener's breakdown in the circuit may be lower);
#   "tol": (low, high) per cent;
#   "delay": the settling delay in 10 ms units (large capacitors across the step);
#   "guard": guard pins (learning guards only the steps that fail; these pass
#            unguarded but a parallel path hides a fault of their part);
#   "mask": the step is not tested (why: in the comment).
# Every D and ZEN step gets "std0" unless its entry says otherwise.
#   "vce": a transistor's V_ce standard in 10 mV (learning never takes it).
# Every D and ZEN step gets "std0" unless its entry says otherwise.
# "_without": parts left out of the board file that the generation reads (a part
# that no step can test, whose presence would make the generation choose the
# wrong step for its neighbours); "_extra": (parts left out, parts whose steps
# are taken from a generation without them and added at the end).
FIXES = {
    "PSU": {
        # The bleeder across the 2200 uF store settles in minutes: the store's
        # capacitance is tested instead (the generation would make an R/C step of it).
        "_without": ["R1"],
        "Q1": {"vce": 26, "delay": 100},  # and the 2200 uF store on its collector      # power transistor: higher saturation voltage
        "Q6": {"vce": 47},      # PNP follower with the 1 k base feed from its collector
        "R3": {"std0": True},   # 0.47 ohm: the reading includes wires and nails
        # The choke's AC reading is shunted by the capacitors at both of its ends;
        # its continuity is in the short table (points 6 and 27 are one net).
        "L1": {"mask": True},
        # The output and store capacitors take the test current of these steps
        # at first: with the delay they have charged, and an open part reads high.
        "Q4": {"delay": 50},
        "DZ1": {"delay": 50},
        "C6": {"std0": True},   # 10 uF behind the choke, in parallel with the 470 uF
        "R13": {"delay": 60},   # across 100 uF
        "R15": {"delay": 250},  # across 220 uF
        # Bridge and -12 V diodes: the X capacitor, the other half of the bridge
        # or the -12 V store carry the test current past an open diode
        # (the store charges over the delay: an open diode then reads high).
        # With a standard of 0 learning would turn them round (the store and the
        # other half of the bridge conduct the other way): the design standard stays.
        "D2": {"guard": [26], "std0": False},
        "D4": {"guard": [26], "std0": False},
        "D6": {"delay": 50},
        # Divider and feedback resistors: the other legs to ground share the reading.
        "R6": {"guard": [4]},
        "R7": {"guard": [28]},
        "RV1": {"guard": [4]},
        # Q8's base junction takes a little of the test current: the standard is
        # the good board's reading, after the 470 uF on pin 6 has charged.
        "R18": {"guard": [4], "std0": True, "delay": 50},
    },
    "LOGIC": {
        # The protection diodes to 5 V lie across the pull-ups, which the
        # generation tests instead of them; a diode step reads them all the same.
        "_extra": (["R%d" % i for i in range(1, 9)] + ["R17"],
                   ["D%d" % i for i in range(1, 17, 2)] + ["D33"]),
        # The FET routine reads drain to source with the gate on the guard (common):
        # an enhancement FET is off there and reads beyond the range.
        "M1": {"mask": True},
        # Crystal load capacitors: the reading holds the wiring's strays besides
        # the marked 22 pF, so the standard is the good board's reading and the
        # tolerance is narrower than the part's (a 25 % fault moves it 18 %).
        "C7": {"std0": True, "tol": (10, 10)},
        "C8": {"std0": True, "tol": (10, 10)},
    },
}


def rec_offset(i):
    return HEAD + REC * i


def patch(path, fixes):
    data = bytearray(open(path, "rb").read())
    n = struct.unpack_from("<H", data, 4 + 17)[0]
    seen = set()
    for i in range(n):
        o = rec_offset(i)
        part = bytes(data[o:o + 9]).split(b"\0")[0].decode("cp437").upper()
        sts = struct.unpack_from("<H", data, o + OFS_STS)[0]
        typ = sts >> 11
        fx = dict(fixes.get(part, {}))
        if "vce" in fx:
            struct.pack_into("<b", data, o + OFS_STD + 2, fx["vce"])
        if part in fixes:
            seen.add(part)
        if fx.get("std0", typ in (T_D, T_ZEN)):
            struct.pack_into("<I", data, o + OFS_STD, 0)
        if "tol" in fx:
            struct.pack_into("<BB", data, o + OFS_TOL, *fx["tol"])
        if "delay" in fx:
            struct.pack_into("<h", data, o + OFS_DELAY, fx["delay"])
        if "guard" in fx:
            g = list(fx["guard"]) + [0] * (10 - len(fx["guard"]))
            struct.pack_into("<10h", data, o + OFS_GUARD, *g)
        if fx.get("mask"):
            struct.pack_into("<H", data, o + OFS_STS, sts | 1)
    missing = {k for k in fixes if not k.startswith("_")} - seen
    if missing:
        sys.exit("make_programs: %s: no step for %s" % (path, ", ".join(sorted(missing))))
    with open(path, "wb") as f:
        f.write(data)


def board_without(board, parts, out):
    """A copy of a board file without the lines of some parts."""
    drop = {p.upper() for p in parts}
    with open(board, encoding="latin-1") as f, open(out, "w", encoding="latin-1") as g:
        for ln in f:
            w = ln.split()
            if not (w and w[0].upper() in drop):
                g.write(ln)


def generate(tool, board, parts_left_out, prog, tmp):
    src = board
    if parts_left_out:
        src = os.path.join(tmp, "design.cir")
        board_without(board, parts_left_out, src)
    subprocess.run([tool, "gen", src, "-o", prog], stdout=subprocess.DEVNULL, check=True)


def add_steps(prog, other, parts):
    """Appends the steps of some parts from another generated program."""
    a = bytearray(open(prog, "rb").read())
    b = open(other, "rb").read()
    na = struct.unpack_from("<H", a, 4 + 17)[0]
    nb = struct.unpack_from("<H", b, 4 + 17)[0]
    want = {p.upper() for p in parts}
    recs = [b[rec_offset(i):rec_offset(i) + REC] for i in range(nb)
            if bytes(b[rec_offset(i):rec_offset(i) + 9]).split(b"\0")[0].decode("cp437").upper()
            in want]
    if len(recs) != len(want):
        sys.exit("make_programs: %s: steps missing for %s" % (other, " ".join(sorted(want))))
    struct.pack_into("<H", a, 4 + 17, na + len(recs))
    end = rec_offset(na)
    with open(prog, "wb") as f:
        f.write(bytes(a[:end]) + b"".join(recs) + bytes(a[end:]))


def make(tool, data_dir, name):
    board = os.path.join(data_dir, name + ".CIR")
    out = os.path.join(data_dir, name + ".ICT")
    fixes = FIXES[name]
    with tempfile.TemporaryDirectory() as tmp:
        prog = os.path.join(tmp, name + ".ICT")
        generate(tool, board, fixes.get("_without", []), prog, tmp)
        if "_extra" in fixes:
            other = os.path.join(tmp, "extra.ICT")
            generate(tool, board, fixes["_extra"][0], other, tmp)
            add_steps(prog, other, fixes["_extra"][1])
        patch(prog, fixes)
        r = subprocess.run([tool, "learn", "--board", board, prog, "--seed", "1", "--stray",
                            "--today", "2026-12-22"], stdout=subprocess.PIPE, text=True)
        if r.returncode not in (0, 1):
            sys.exit("make_programs: learning %s failed" % name)
        print(name, "steps failing after learning (masked ones too):"," ".join(json.loads(r.stdout)["failed"]) or "none")
        shutil.copyfile(prog, out)
    print(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("boards", nargs="*", default=sorted(FIXES))
    a = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    data_dir = os.path.normpath(os.path.join(here, "..", "..", "data"))
    for b in a.boards:
        make(os.path.abspath(os.path.join(a.build, "ictool")), data_dir, b)


if __name__ == "__main__":
    main()
