#!/usr/bin/env python3
"""The coverage benchmark's own rules, on small boards and programs made here:
which step's tolerance sets a value fault, the reasons that need no
measurement, and the corrections of make_programs (a step turned into a diode
step, masks and pins, standards read on the good board, corrections after
learning, steps added from another generation).

  rules_test.py ICTOOL SOURCE_DIR
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

TOOL, SRC = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(SRC, "bench", "coverage"))
sys.dont_write_bytecode = True
import coverage as cv  # noqa: E402
import make_programs as mp  # noqa: E402

BOARD = """* RULES BOARD
.points 9
R1  1 2  1k
C1  1 2  100u
C2  1 2  100n
C3  3 4  10u
R2  3 4  10k
W1  5 6
L1  6 7  47u R=0.05
W2  7 8  R=0.1
DZ1 9 1  DZ5V6
.model DZ5V6 D (IS=1n N=1.5 RS=3 BV=5.6 IBV=5m)
.end
"""


def step(no, part, p1, p2, tol, mask=False):
    return {"step": no, "part_no": part, "pin1": p1, "pin2": p2, "tol_low": tol, "tol_hi": tol,
            "mask": mask, "guard": [], "type_name": "C"}


class Faults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        path = os.path.join(cls.tmp.name, "RULES.CIR")
        with open(path, "w") as f:
            f.write(BOARD)
        cls.board = cv.Board(path)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def part(self, name):
        return next(p for p in self.board.parts if p["name"] == name)

    def test_value_fault_takes_the_tolerance_of_the_part_s_own_step(self):
        # (steps across nets 1-2, part, expected faulted values)
        cases = [
            ([step(1, "R1", 1, 2, 10), step(2, "C1", 1, 2, 20)], "C1", ["125u", "75u"]),
            ([step(1, "C1", 1, 2, 20), step(2, "R1", 1, 2, 10)], "R1", ["1.15k", "850"]),
            ([step(1, "R1", 1, 2, 10)], "C1", ["115u", "85u"]),      # another part's step
            ([step(1, "C1", 1, 2, 20, mask=True)], "C1", ["115u", "85u"]),  # masked: 10 %
        ]
        for steps, name, want in cases:
            with self.subTest(part=name, steps=[s["part_no"] for s in steps]):
                faults = cv.make_faults(self.board, {"steps": steps}, 0.05, {})
                got = [c.text.split("=")[1] for c in faults
                       if c.kind == "value" and c.part["name"] == name]
                self.assertEqual(got, want)

    def test_reasons_without_a_measurement(self):
        prog = {"steps": [step(1, "C1", 1, 2, 20), step(2, "R2", 3, 4, 10),
                          step(3, "DZ1", 1, 9, 20, mask=True)],
                "s_table": [[5, 6, 7, 8]]}
        # The same with a step of W2's own, which passes (a jumper step judges only an open).
        with_j = dict(prog, steps=prog["steps"] + [step(4, "W2", 7, 8, 99)])
        cases = [
            ("open:C2", prog, "no guard can separate it (beside C1 100u: its 100n is 0.1 % of the "
                              "capacitance across these nets, inside every tolerance)"),
            ("open:DZ1", prog, "no step covers it (its step 3 is masked)"),
            ("short:5,6", prog, "no guard can separate it (one net in the open/short table, "
                                "joined by W1 (5m ohm): the 0.1 ohm bridge beside it changes the "
                                "path by 240u ohm, less than the nails' contacts vary)"),
            ("short:6,7", prog, "no guard can separate it (one net in the open/short table, "
                                "joined by L1 (50m ohm): the 0.1 ohm bridge beside it changes the "
                                "path by 17m ohm, less than the nails' contacts vary)"),
            # 0.1 ohm beside 0.1 ohm halves it.
            ("short:7,8", prog, "no step covers it (one net in the open/short table, joined by W2 "
                                "(100m ohm), which has no step of its own: the bridge takes 50m "
                                "ohm off it)"),
            ("short:7,8", with_j, "below the tolerance (one net in the open/short table, joined "
                                  "by W2 (100m ohm), whose step passes with the bridge taking 50m "
                                  "ohm off it)"),
        ]
        for fault, pr, want in cases:
            with self.subTest(fault=fault, steps=len(pr["steps"])):
                c = cv.parse_fault(self.board, fault)
                self.assertEqual(cv.miss_reason(self.board, pr, c, None, None, None, None), want)

    def test_capacitance_share(self):
        # (part, parallel parts, share or None)
        cases = [("C2", ["R1", "C1"], 100e-9 / (100e-6 + 100e-9)),
                 ("C1", ["R1", "C2"], 100e-6 / (100e-6 + 100e-9)),
                 ("C3", ["R2"], None),   # nothing capacitive beside it
                 ("R1", ["C1", "C2"], None)]
        for name, par, want in cases:
            with self.subTest(part=name):
                share, _ = cv.capacitance_share(self.board, self.part(name), par)
                if want is None:
                    self.assertIsNone(share)
                else:
                    self.assertAlmostEqual(share, want)


def records(path):
    with open(path, "rb") as f:
        data = f.read()
    n = struct.unpack_from("<H", data, 4 + 17)[0]
    out = {}
    for i in range(n):
        o = mp.rec_offset(i)
        name = bytes(data[o:o + 9]).split(b"\0")[0].decode("cp437").upper()
        sts = struct.unpack_from("<H", data, o + mp.OFS_STS)[0]
        out.setdefault(name, []).append({
            "type": sts >> 11, "mask": sts & 1,
            "attr": struct.unpack_from("<4b", data, o + mp.OFS_ATTR),
            "delay": struct.unpack_from("<h", data, o + mp.OFS_DELAY)[0],
            "tol": struct.unpack_from("<BB", data, o + mp.OFS_TOL),
            "pins": struct.unpack_from("<hh", data, o + mp.OFS_PINS),
            "act": struct.unpack_from("<f", data, o + mp.OFS_ACT)[0],
            "std": struct.unpack_from("<f", data, o + mp.OFS_STD)[0],
            "std_bytes": data[o + mp.OFS_STD:o + mp.OFS_STD + 4],
            "guard": struct.unpack_from("<10h", data, o + mp.OFS_GUARD)})
    return out


class Corrections(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.board = os.path.join(self.tmp.name, "RULES.CIR")
        with open(self.board, "w") as f:
            f.write(BOARD)
        self.prog = os.path.join(self.tmp.name, "RULES.ICT")
        mp.generate(TOOL, self.board, [], self.prog, self.tmp.name)
        self.before = records(self.prog)

    def tearDown(self):
        self.tmp.cleanup()

    def test_as_diode_turns_a_zener_step_round_into_a_diode_step(self):
        self.assertEqual(self.before["DZ1"][0]["type"], mp.T_ZEN)
        p1, p2 = self.before["DZ1"][0]["pins"]
        mp.patch(self.prog, {"DZ1": {"mask": True}})  # as the generation leaves a step it cannot test
        mp.patch(self.prog, {"DZ1": {"as_diode": True, "guard": [3], "attr": (3, None, None, None)}})
        z = records(self.prog)["DZ1"][0]
        self.assertEqual(z["type"], mp.T_D)
        self.assertEqual(z["mask"], 0)
        self.assertEqual(z["pins"], (p2, p1))
        self.assertEqual(z["attr"], (3,) + mp.D_ATTR[1:])
        self.assertEqual(z["tol"], mp.D_TOL)
        self.assertAlmostEqual(z["act"], mp.D_STD, places=6)
        self.assertEqual(z["std"], 0)  # a diode step's standard is learnt
        self.assertEqual(z["guard"], (3,) + (0,) * 9)
        # A step that is a diode step already (the generation makes some) keeps its pins.
        mp.patch(self.prog, {"DZ1": {"as_diode": True}})
        self.assertEqual(records(self.prog)["DZ1"][0]["pins"], (p2, p1))

    def test_as_diode_keeps_the_design_standard_when_asked(self):
        mp.patch(self.prog, {"DZ1": {"as_diode": True, "std0": False}})
        self.assertAlmostEqual(records(self.prog)["DZ1"][0]["std"], mp.D_STD, places=6)

    def test_late_corrections_leave_the_rest_as_learnt(self):
        fixes = {"DZ1": {"delay": 7, "late": {"delay": 3, "tol": (5, 6)}},
                 "R2": {"guard": [1]}}
        mp.patch(self.prog, fixes, learnt=True)
        after = records(self.prog)
        self.assertEqual(after["DZ1"][0]["delay"], 3)
        self.assertEqual(after["DZ1"][0]["tol"], (5, 6))
        # No standard of 0 after learning, and only the late fields change.
        self.assertEqual(after["DZ1"][0]["std_bytes"], self.before["DZ1"][0]["std_bytes"])
        self.assertEqual(after["R2"], self.before["R2"])

    def test_mask_and_pins_are_set_as_given(self):
        # (corrections applied in turn, part, field, expected)
        cases = [
            ([{"mask": True}], "R2", "mask", 1),
            ([{"mask": True}, {"mask": False}], "R2", "mask", 0),  # a masked step tested again
            ([{"mask": False}], "R2", "mask", 0),
            ([{"pins": (4, 3)}], "R2", "pins", (4, 3)),
            ([{"pins": (4, 3)}, {"mask": True}], "R2", "pins", (4, 3)),
        ]
        for fixes, part, field, want in cases:
            with self.subTest(fixes=fixes):
                mp.generate(TOOL, self.board, [], self.prog, self.tmp.name)
                for fx in fixes:
                    mp.patch(self.prog, {part: dict(fx, std0=False)})
                got = records(self.prog)[part][0]
                self.assertEqual(got[field], want)
                # The rest of the step stays as generated.
                self.assertEqual(got["type"], self.before[part][0]["type"])
                self.assertEqual(got["std_bytes"], self.before[part][0]["std_bytes"])

    def test_a_read_standard_uses_the_design_value_in_place_of_0(self):
        # C3 beside R2 (an R/C step and a C/R step): the reading searches the
        # ranges when the standard is 0.
        with_act = os.path.join(self.tmp.name, "ACT.ICT")
        mp.patch(self.prog, {"C3": {"std0": True}})
        with open(self.prog, "rb") as f:
            data = bytearray(f.read())
        i = mp.part_names(data).index("C3")
        o = mp.rec_offset(i)
        data[o + mp.OFS_STD:o + mp.OFS_STD + 4] = data[o + mp.OFS_ACT:o + mp.OFS_ACT + 4]
        with open(with_act, "wb") as f:
            f.write(data)
        r = subprocess.run([TOOL, "measure", "--board", self.board, with_act, "--step", str(i + 1),
                            "--today", "2026-12-22"], stdout=subprocess.PIPE, text=True, check=True)
        want = struct.unpack("<f", struct.pack("<f", json.loads(r.stdout)["steps"][0]["mea"]))[0]
        mp.read_standards(TOOL, self.board, self.prog, {"C3": {"std_read": True}})
        self.assertEqual(records(self.prog)["C3"][0]["std"], want)

    def test_extra_steps_are_added_once(self):
        # The generation reads R1, C1 and C2 together (R1's and C1's steps); without R1 and C1, C2 has one.
        self.assertNotIn("C2", self.before)
        other = os.path.join(self.tmp.name, "OTHER.ICT")
        mp.generate(TOOL, self.board, ["R1", "C1"], other, self.tmp.name)
        for _ in range(2):
            mp.add_steps(self.prog, other, ["C2"])
        after = records(self.prog)
        self.assertEqual(len(after["C2"]), 1)
        self.assertEqual(after["C2"][0]["pins"], records(other)["C2"][0]["pins"])
        self.assertEqual(sorted(after), sorted(list(self.before) + ["C2"]))
        self.assertEqual(list(after)[-1], "C2")  # at the end

    def test_extra_steps_that_the_other_generation_lacks_stop_the_run(self):
        with self.assertRaises(SystemExit):
            mp.add_steps(self.prog, self.prog, ["C2"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
