#!/usr/bin/env python3
"""Writes data/DEMO.ICT, the demonstration test program (version 4.00)."""
import struct
import sys


def sts(mask, err, flag, loc, mode):
    return mask | (err << 1) | (flag << 3) | (loc << 5) | (mode << 11)


def value(kind, v):
    if kind == "zen":  # (v_fr, v_zen) in 10 mV units
        return struct.pack("<HH", *v)
    if kind == "tr":  # (v_be, v_bc, v_ce, v_ib)
        return struct.pack("<bbbb", *v)
    return struct.pack("<f", v)


def step(part, mode, loc, pins, std, tol=(10, 10), scale=3, attr_mode=0, kind="f",
         guard=(), delay=0, freq=0, amp=0):
    b = part.encode("cp437").ljust(9, b"\0")
    b += struct.pack("<H", sts(0, 0, 0, loc, mode))
    b += struct.pack("<bbbB", scale, freq, amp, attr_mode)
    b += struct.pack("<hBBhh", delay, tol[0], tol[1], pins[0], pins[1])
    b += value(kind, std) * 3  # Act, Std, Mea
    g = list(guard) + [0] * (10 - len(guard))
    b += struct.pack("<10h", *g)
    b += struct.pack("<HHBBf", 0, 0, 1, 0, 0.0)
    b += b"\0" * 32 + struct.pack("<HH", 0, 0)
    assert len(b) == 101
    return b


# Attributes as the editor's range tables give them for each standard.
steps = [
    step("R1", 0, 1, (1, 2), 1000.0, scale=3, amp=15, attr_mode=0x11),
    step("R2", 0, 2, (2, 3), 10000.0, guard=(4,), scale=4, amp=15, attr_mode=0x11),
    step("R3", 0, 3, (3, 5), 47.0, scale=1, amp=15, attr_mode=0x11),
    step("C1", 2, 9, (5, 6), 1.0e-7, tol=(20, 20), scale=2, freq=1, amp=30, attr_mode=0xC3),
    step("L1", 1, 10, (6, 7), 1.0e-3, tol=(30, 30), scale=1, freq=1, amp=30, attr_mode=0x23),
    step("D1", 3, 11, (7, 8), 0.65, tol=(20, 20), scale=6, amp=50, attr_mode=0x80),
    step("ZD1", 4, 17, (9, 8), (65, 510), tol=(30, 30), kind="zen", scale=6, amp=50, attr_mode=0x80),
    step("Q1", 5, 18, (10, 11), (65, 0, 12, 2), tol=(90, 50), kind="tr", guard=(4,), scale=4,
         attr_mode=0x08),
    step("J1", 8, 19, (12, 13), 0.5, tol=(99, 100), scale=1, amp=15, attr_mode=0x11),
]

name = b"DEMO BOARD".ljust(17, b"\0")
brd = name + struct.pack("<Hhhhhhhhhhh", len(steps), 2, 0, 0, 1, 32, 1, 10, 20, 30, 22)
brd += b"\0" * 5
assert len(brd) == 44


def words(ws):
    return struct.pack("<%dh" % len(ws), *ws)


body = b"4.00" + brd + b"".join(steps)
# The open/short tables as `ictool learn` learns them on data/DEMO.CIR.
body += words([1, 2, 4, 5, 8, 9, 10, 11, 14, 15, 16, 17, 18, 19, 22, 23, 24, 25,
               26, 27, 28, 29, 31, 32, 20, 21, 3, -1])  # O_Table
body += words([6, 7, 0, 12, 13, 0, -1])                 # S_Table
body += words([20, 21, -1, -1])                       # Jump_Table
body += struct.pack("<6H", 0, 0, 0, 0, 0, 0) * 2      # Board, Today
body += words([30, -1, -1])                           # masked pins
out = sys.argv[1] if len(sys.argv) > 1 else "data/DEMO.ICT"
with open(out, "wb") as f:
    f.write(body)
