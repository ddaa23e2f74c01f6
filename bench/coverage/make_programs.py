#!/usr/bin/env python3
"""Writes data/PSU.ICT and data/LOGIC.ICT, the test programs of the coverage
benchmark's own boards, the way an engineer makes them: `ictool gen` from the
board file, steps added for parts that the generation folds into a neighbour's
step, the corrections below (what the generation cannot know), `ictool learn`
on the good board with a fixed seed and date, then the corrections that
learning would undo.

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
OFS_STS, OFS_ATTR, OFS_DELAY, OFS_TOL, OFS_PINS, OFS_ACT, OFS_STD, OFS_GUARD = \
    9, 11, 15, 17, 19, 23, 27, 35
# Step types (the Sts field's top five bits).
T_D, T_ZEN = 3, 4
# A diode step as the generation makes it: 6.4 mA (scale 6), 0.65 V, 20 %.
D_ATTR = (6, 0, 50, -128)
D_STD = 0.65
D_TOL = (20, 20)

# Per board: corrections before learning, by part number.
#   "std0": a standard of 0, so that learning takes the good board's reading
#           (a diode's forward voltage at the test current is not the 0.65 V the
#           generation enters; a zener's breakdown in the circuit may be lower);
#           every D and ZEN step gets it unless its entry says otherwise;
#   "std_read": the standard is the good board's reading with the step's own
#           attributes, read before learning (learning a standard of 0 would
#           search other ranges and frequencies);
#   "tol": (low, high) per cent;
#   "delay": the settling delay in 10 ms units (large capacitors across the step);
#   "guard": guard pins (learning guards only the steps that fail; these pass
#            unguarded but a parallel path hides a fault of their part);
#   "attr": (scale, freq, amp, mode) in place of the generated ones, None keeps one;
#   "as_diode": the step becomes a D step the other way round: a zener across
#            its forward junction, a MOSFET across its body diode (source to drain);
#   "mask": True, the step is not tested (why: in the comment); False, a step
#           that the generation masks is tested;
#   "pins": (pin1, pin2) in place of the generated ones (the side it is read from);
#   "vce": a transistor's V_ce standard in 10 mV (learning never takes it);
#   "late": corrections made after learning (learning sets the delay of a
#            semiconductor step that fails its first pass to 1).
# "_without": parts left out of the board file that the generation reads (a part
# that no step can test, whose presence would make the generation choose the
# wrong step for its neighbours); "_extra": a list of (parts left out, parts
# whose steps are taken from a generation without them and added at the end):
# the generation makes one step for parts across the same two nets, and some of
# the others can be read on their own.
FIXES = {
    "PSU": {
        "_extra": [
            # The bleeder across the 2200 uF store: the constant-voltage source
            # charges the store within the delay, then reads the bleeder.
            (["C1", "C2"], ["R1"]),
            # The 10 uF across the 5.6 V zener: at 120 Hz the zener, unbiased, draws nothing.
            (["DZ3"], ["C7"]),
            # The output capacitors beside their loads: the charge method reads
            # them through the 1 k and the 2.2 k.
            (["R13", "C9"], ["C8"]),
            (["R15", "C12"], ["C11"]),
        ],
        # The standard is the reading, with the store's 2 Mohm leakage beside the part
        # (learning a standard of 0 searches the ranges without the delay).
        "R1": {"delay": 20, "std_read": True},
        # Power transistor with the 2200 uF store on its collector: its
        # saturation voltage there (the generation's wait of 1 s stays).
        "Q1": {"vce": 26},
        # The generation waits 0.5 s at each step with a store of 100 uF or more
        # across it through one more part. The bridge diodes: the 2200 uF lies
        # across each in series with another bridge diode turned against the
        # test current, which takes none of it.
        "D1": {"delay": 0},
        "D3": {"delay": 0},
        # The current limit: the 470 uF across it is in series with the 1 nF
        # compensation capacitor. The fan driver: switched on, it holds its
        # collector below the forward voltage of the flyback diode to the 470 uF.
        # Both read the settled V_ce at once.
        "Q2": {"delay": 0},
        "Q7": {"delay": 0},
        # The lamp's LED and resistor, R5 to the reference, R6 of the divider:
        # the 470 uF lies across each in series with one more part (the 1.2 k,
        # the reference zener, the 2.2 k, the LED), which lets little of the test
        # current through: without the wait the reading lies 1-3 % from the
        # settled one.
        "D5": {"delay": 0},
        "R5": {"delay": 0},
        "R6": {"delay": 0},
        "R11": {"delay": 0},
        # The pass transistor's base feed: the path through point 4 is the
        # 2200 uF in series with the 1 nF from the base, which carries nothing
        # once the 1 nF has charged. The guard that the generation puts on 4
        # charges the store instead: the good board then reads up to 3 % high,
        # and a part 15 % low only 13 % below the standard.
        "R2": {"guard": []},
        # PNP follower with the 1 k base feed from its collector: the collector
        # source first charges the 1000 uF and 220 uF on both sides; settled, a
        # turned or missing transistor cannot hold the collector down.
        # Learning's base-current search with the delay runs while they charge
        # and fails, and with the settled V_ce as standard it turns the
        # transistor round: delay and standard are entered after learning.
        "Q6": {"vce": 47, "late": {"delay": 5, "vce": 60}},
        # The choke at 1 kHz (120 Hz would do too): the capacitors at both of its
        # ends are in series across it, 16 ohm beside its 0.3 ohm; at the
        # generated 100 kHz they short it.
        # The generation masks a choke between capacitors; this one is tested.
        "L1": {"attr": (1, 1, 30, 35), "mask": False},
        # 10 uF behind the choke, which with the 470 uF resonates near 1 kHz:
        # at 10 kHz with the choke's far end on the guard the reading moves
        # 1.6 times the part's change, and a missing part reads 40 % low.
        "C6": {"attr": (1, 2, 30, None), "guard": [6], "std_read": True},
        # The 5 V follower: its collector is the 12 V rail with the 470 uF, its
        # base fed from it through 1 k; settled (and driven as hard as the base
        # search finds on the charged board) a working transistor saturates.
        "Q5": {"late": {"delay": 5, "attr": (6, None, None, None)}},
        # Bridge and -12 V diodes: the X capacitor, the other half of the bridge
        # or the -12 V store carry the test current past an open diode
        # (the -12 V store charges over the generation's wait: an open D4 then
        # reads high; D2, a bridge diode like D1, needs no wait).
        # With a standard of 0 learning would turn them round (the store and the
        # other half of the bridge conduct the other way): the design standard stays.
        "D2": {"guard": [26], "std0": False, "delay": 0},
        # D4's anode is the -12 V store's ground end: the store and D6 carry the
        # current past it unless point 18 is on the guard; a guard on 26 would put
        # D3 across it instead.
        "D4": {"guard": [18], "std0": False},
        # The crowbar's and the -12 V zeners never reach their breakdown in the
        # circuit (the 12 V rail's loads, the PNP's base junction take the
        # current): each is tested across its forward junction. The crowbar's
        # at 0.8 mA, where its junction and Q4's base junction beside it differ most.
        "DZ2": {"as_diode": True, "attr": (3, None, None, None), "delay": 0},
        # The -12 V zener with its anode, the PNP's base, fed from the store
        # through the 1 k: with the store's end on the guard an open zener
        # reads 6.4 V. Learning would turn it round (the base junction reads
        # lower the other way): the standard stays.
        "DZ4": {"as_diode": True, "guard": [18], "std0": False, "delay": 0},
        # The 5 V zener feeds Q5's base, whose junctions to the 470 uF and the
        # 100 uF clamp it at 0.7 V: forward, after the 10 uF across it has charged.
        "DZ3": {"as_diode": True, "delay": 10},
        # R7's guarded reading settles within 50 ms (the generation waits 0.5 s):
        # at first the 470 uF between the guard point 6 and pin 4 draws the
        # guard's current.
        "R7": {"delay": 5},
        # R9 (the crowbar's gate resistor), R14 (the -12 V zener's feed): the
        # generation guards the third net (6, 4) that a zener and a store reach;
        # the guard then charges the 470 uF or 1000 uF, and without a wait the
        # reading is 20-70 % off. Unguarded and without the wait they read the
        # part, and an open or 15 % fault fails.
        "R9": {"guard": [], "delay": 0},
        "R14": {"guard": [], "delay": 0},
        # The power-good divider's lower leg with the 12 V rail (6) on the
        # guard: read from the base side it is 15-20 % low until the 470 uF on
        # the guard has charged; read from ground, it is the part's at once.
        "R19": {"pins": (4, 24), "delay": 0},
    },
    "LOGIC": {
        # The protection diodes to 5 V lie across the pull-ups; a diode step
        # reads them all the same (an older generation tested only the pull-ups).
        "_extra": [(["R%d" % i for i in range(1, 9)] + ["R17"],
                    ["D%d" % i for i in range(1, 17, 2)] + ["D33"])],
        # The level shifter's FET: with its gate on the guard (common) it is off,
        # and the FET routine reads beyond the range; its body diode from the
        # 3.3 V side to the 5 V side is read instead.
        # Learning would turn it round (the pull-ups' path reads lower the other way).
        "M1": {"as_diode": True, "guard": [37], "std0": False},
        # Crystal load capacitors: the reading holds the wiring's strays besides
        # the marked 22 pF, so the standard is the good board's reading and the
        # tolerance is narrower than the part's (a 25 % fault moves it 18 %).
        "C7": {"std0": True, "tol": (10, 10)},
        "C8": {"std0": True, "tol": (10, 10)},
    },
}


def rec_offset(i):
    return HEAD + REC * i


def patch(path, fixes, learnt=False):
    """Writes the corrections into the program at path; learnt: the "late" ones,
    after learning, with no standards of 0."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    n = struct.unpack_from("<H", data, 4 + 17)[0]
    seen = set()
    for i in range(n):
        o = rec_offset(i)
        part = bytes(data[o:o + 9]).split(b"\0")[0].decode("cp437").upper()
        fx = dict(fixes.get(part, {}))
        if learnt:
            fx = dict(fx.get("late", {}), std0=False)
        if part in fixes:
            seen.add(part)
        if fx.get("as_diode"):
            sts = struct.unpack_from("<H", data, o + OFS_STS)[0]
            if sts >> 11 != T_D:
                # A diode step, and tested (the generation masks a step it has
                # no routine for), anode first; a step the generation made a
                # diode step already keeps its pins.
                struct.pack_into("<H", data, o + OFS_STS, (sts & 0x07FE) | (T_D << 11))
                p1, p2 = struct.unpack_from("<hh", data, o + OFS_PINS)
                struct.pack_into("<hh", data, o + OFS_PINS, p2, p1)
            struct.pack_into("<4b", data, o + OFS_ATTR, *D_ATTR)
            struct.pack_into("<10h", data, o + OFS_GUARD, *([0] * 10))
            struct.pack_into("<BB", data, o + OFS_TOL, *D_TOL)
            struct.pack_into("<ff", data, o + OFS_ACT, D_STD, D_STD)
        sts = struct.unpack_from("<H", data, o + OFS_STS)[0]
        typ = sts >> 11
        if "vce" in fx:
            struct.pack_into("<b", data, o + OFS_STD + 2, fx["vce"])
        if fx.get("std0", typ in (T_D, T_ZEN)):
            struct.pack_into("<I", data, o + OFS_STD, 0)
        if "attr" in fx:
            attr = list(struct.unpack_from("<4b", data, o + OFS_ATTR))
            for k, v in enumerate(fx["attr"]):
                if v is not None:
                    attr[k] = v if v < 128 else v - 256
            struct.pack_into("<4b", data, o + OFS_ATTR, *attr)
        if "tol" in fx:
            struct.pack_into("<BB", data, o + OFS_TOL, *fx["tol"])
        if "delay" in fx:
            struct.pack_into("<h", data, o + OFS_DELAY, fx["delay"])
        if "guard" in fx:
            g = list(fx["guard"]) + [0] * (10 - len(fx["guard"]))
            struct.pack_into("<10h", data, o + OFS_GUARD, *g)
        if "pins" in fx:
            struct.pack_into("<hh", data, o + OFS_PINS, *fx["pins"])
        if "mask" in fx:
            sts = struct.unpack_from("<H", data, o + OFS_STS)[0]
            struct.pack_into("<H", data, o + OFS_STS, sts | 1 if fx["mask"] else sts & ~1)
    missing = {k for k in fixes if not k.startswith("_")} - seen
    if missing:
        sys.exit("make_programs: %s: no step for %s" % (path, ", ".join(sorted(missing))))
    with open(path, "wb") as f:
        f.write(data)


def read_standards(tool, board, path, fixes):
    """Sets the standard of each "std_read" step to its reading on the good board."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    n = struct.unpack_from("<H", data, 4 + 17)[0]
    for i in range(n):
        o = rec_offset(i)
        part = bytes(data[o:o + 9]).split(b"\0")[0].decode("cp437").upper()
        if not fixes.get(part, {}).get("std_read"):
            continue
        # A standard of 0 would make the reading search the ranges: the design value first.
        if struct.unpack_from("<f", data, o + OFS_STD)[0] == 0:
            data[o + OFS_STD:o + OFS_STD + 4] = data[o + OFS_ACT:o + OFS_ACT + 4]
            with open(path, "wb") as f:
                f.write(data)
        r = subprocess.run([tool, "measure", "--board", board, path, "--step", str(i + 1),
                            "--today", "2026-12-22"], stdout=subprocess.PIPE, text=True, check=True)
        struct.pack_into("<f", data, o + OFS_STD, json.loads(r.stdout)["steps"][0]["mea"])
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


def part_names(data):
    n = struct.unpack_from("<H", data, 4 + 17)[0]
    return [bytes(data[rec_offset(i):rec_offset(i) + 9]).split(b"\0")[0].decode("cp437").upper()
            for i in range(n)]


def add_steps(prog, other, parts):
    """Appends the steps of some parts from another generated program (those
    that the program has no step for yet: the generation may make them)."""
    with open(prog, "rb") as f:
        a = bytearray(f.read())
    with open(other, "rb") as f:
        b = f.read()
    na = struct.unpack_from("<H", a, 4 + 17)[0]
    want = {p.upper() for p in parts}
    names = part_names(b)
    if not want <= set(names):
        sys.exit("make_programs: %s: steps missing for %s" % (
            other, " ".join(sorted(want - set(names)))))
    have = set(part_names(a))
    recs = [b[rec_offset(i):rec_offset(i) + REC] for i, nm in enumerate(names)
            if nm in want and nm not in have]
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
        for left_out, taken in fixes.get("_extra", []):
            other = os.path.join(tmp, "extra.ICT")
            generate(tool, board, left_out, other, tmp)
            add_steps(prog, other, taken)
        patch(prog, fixes)
        read_standards(tool, board, prog, fixes)
        r = subprocess.run([tool, "learn", "--board", board, prog, "--seed", "1", "--stray",
                            "--today", "2026-12-22"], stdout=subprocess.PIPE, text=True)
        if r.returncode not in (0, 1):
            sys.exit("make_programs: learning %s failed" % name)
        patch(prog, fixes, learnt=True)
        print(name, "steps failing after learning (masked ones too):", " ".join(json.loads(r.stdout)["failed"]) or "none")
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
