#!/usr/bin/env python3
"""Writes the unlearnt demo program (version 4.00) from its step list.

    make_demo_ict.py [LIST [OUT]]      (default data/DEMO.LST, data/DEMO.ICT)

Each step gets its standard, tolerances, pins and guards from the list and its
hardware attributes from the standard, by the same range tables as the step
editor (src/model/ranges.cpp); the open/short tables stay empty. `make demo`
then learns the program on data/DEMO.CIR with `ictool learn`.
"""
import re
import struct
import sys

TYPES = ["R", "L", "C", "D", "ZEN", "TR", "FET", "IC", "J", "R/C", "C/R", "R/L", "L/R", "C/L",
         "L/C", "R+C", "C+R", "R+L", "L+R", "C+L", "L+C", "PHO", "RLY", "HFE", "DR", "DCH", "HV"]
T = {name: code for code, name in enumerate(TYPES)}

SCALE = [("meg", 1e6), ("f", 1e-15), ("p", 1e-12), ("n", 1e-9), ("u", 1e-6), ("m", 1e-3),
         ("k", 1e3), ("g", 1e9), ("t", 1e12)]


def number(text):
    m = re.match(r"^([-+]?[0-9.]+(?:e[-+]?[0-9]+)?)(.*)$", text.lower())
    if not m:
        raise ValueError("not a value: %r" % text)
    v, rest = float(m.group(1)), m.group(2)
    for suffix, mul in SCALE:
        if rest.startswith(suffix):
            return v * mul
    return v


def f32(v):
    """The value as the program's single-precision field holds it."""
    return struct.unpack("<f", struct.pack("<f", v))[0]


# --- the range tables: attributes (scale, freq, amp, mode) from a standard ---

def scale_2k(r):
    return 1 + (r >= 200) + (r >= 2e3) + (r >= 2e4) + (r >= 2e5) + (r >= 2e6)


def r_attr(r, delay):
    amp, mode = 15, 0x11
    scale = 1 + (r >= 100) + (r >= 1e3) + (r >= 1e4) + (r >= 1e5) + (r >= 2e6) + 2 * (r >= 1e7)
    if r >= 2.5e5 or (scale >= 4 and delay > 2):
        amp, mode = 10, mode | 0x04
    if scale >= 8:
        amp, mode, scale = 30, mode & ~0x01, 8
    return scale, 0, amp, mode


def rc_attr(r, amp):
    return scale_2k(r) + 2 * (r >= 2e7), 0, amp, 0x15


def rx_attr(r, kind):
    mode = 0x13 | (0x80 if kind in (T["R/L"], T["R/C"]) else 0)
    scale = scale_2k(r)
    freq = (3 if scale <= 4 else 2) if kind in (T["R/L"], T["R+C"]) else 0
    amp = (100 if scale <= 1 else 50) if freq == 3 else 30
    return scale, freq, amp, mode


def l_attr(l, kind):
    if kind == T["L/R"]:
        mode, freq = 0x23 | 0x80, (l < 1e-5) + (l < 6.63e-4) + (l < 6.63e-3)
    elif kind == T["L+R"]:
        mode, freq = 0x23, 3 - (l > 159) - (l > 15.9) - (l > 0.159)
    else:
        mode, freq = 0x23, (l < 8e-5) + (l <= 1e-3) + (l <= 31.2)
    scale = 1 + [(l > 265) + (l > 26.5) + (l > 2.65) + (l > 0.265),
                 (l > 312) + (l > 31.2) + (l > 3.12) + (l > 0.312) + (l > 0.0312),
                 (l > 3.18) + (l > 0.318) + (l > 0.0318) + (l > 0.0005),
                 (l > 0.0318) + (l > 0.00318) + (l > 1e-5)][freq]
    amp = (100 if scale <= 1 else 50) if freq == 3 else 30
    return scale, freq, amp, mode


def c_attr(c, kind):
    mode = 0x43 | (0x80 if kind != T["C+R"] else 0)
    if kind == T["C/R"]:
        freq = 3 - (c > 3.1e-7) - (c > 3.1e-6) - (c > 3.1e-5)
    else:
        freq = (c < 2e-9) + (c < 5e-6)
    if c < (5e-5 if kind == T["C/R"] else 1e-5):
        scale = 1 + [(c < 6.8e-10) + (c < 6.8e-9) + (c < 6.8e-8) + (c < 6.8e-7) + (c < 6.8e-6),
                     (c < 6.8e-11) + (c < 6.8e-10) + (c < 6.8e-9) + (c < 6.8e-8) + (c < 6.8e-7),
                     (c < 6.8e-12) + (c < 6.8e-11) + (c < 6.8e-10) + (c < 6.8e-9) + (c < 6.8e-8),
                     (c < 6.8e-12) + (c < 6.8e-11) + (c < 6.8e-10) + (c < 6.8e-9)][freq]
        amp = (100 if scale <= 1 else 50) if freq == 3 else 30
    else:
        # Large capacitor: the charge method with a current source.
        mode &= ~0x03
        scale, amp = 1 + (c < 1e-4), 30
    return scale, freq, amp, mode


def attributes(kind, std, delay, flag):
    if kind in (T["R"], T["J"]):
        return r_attr(std, delay)
    if kind == T["R/C"]:
        return rc_attr(std, 10)
    if kind == T["DR"]:
        return rc_attr(std, 60)
    if kind in (T["R/L"], T["R+C"], T["R+L"]):
        return rx_attr(std, kind)
    if kind in (T["L"], T["L/R"], T["L+R"]):
        return l_attr(std, kind)
    if kind in (T["C"], T["C/R"], T["C+R"]):
        return c_attr(std, kind)
    if kind in (T["D"], T["IC"], T["DCH"]):
        return 6, 0, 50, 0x80
    if kind == T["ZEN"]:
        return 6, 0, 50, 0x80 | (0x08 if std > 700 else 0)
    if kind == T["FET"]:
        return 1 + (std >= 1000), 0, 15, 0x10
    if kind in (T["TR"], T["PHO"], T["RLY"]):
        return 4, 0, 0, 0x08
    if kind == T["HFE"]:
        return 2, 0, 0, 0x80
    raise ValueError("no range table for type %s" % TYPES[kind])


# --- records ---

def byte(v):
    return struct.unpack("<b", struct.pack("<B", v & 0xFF))[0]


def step(fields):
    part, kind_name, value_text, pin1, pin2, tol_lo, tol_hi = fields[:7]
    opts = dict(o.split("=", 1) for o in fields[7:])
    kind = T[kind_name]
    value = number(value_text)
    guard = [int(p) for p in opts.get("g", "").split(",") if p]
    delay = int(opts.get("delay", 0))
    flag = int(opts.get("flag", 0))
    loc = int(opts.get("loc", 0))
    if kind == T["ZEN"]:
        # V_fr 0.65 V with a given voltage; a standard of 0 is all zeros.
        std = struct.pack("<HH", 65 if value else 0, round(value * 100))
        attr = attributes(kind, round(value * 100), delay, flag)
    elif kind == T["TR"]:
        # V_be 0.65 V, V_bc 0, the saturated V_ce; the base polarity is learnt.
        std = struct.pack("<bbbb", 65, 0, round(value * 100), 3 if flag == 3 else 2)
        attr = attributes(kind, 0, delay, flag)
    else:
        std = struct.pack("<f", value)
        attr = attributes(kind, f32(value), delay, flag)
    # scale=N, amp=N: the step's range and drive instead of the range table's.
    attr = (int(opts.get("scale", attr[0])), attr[1], int(opts.get("amp", attr[2])), attr[3])
    act = struct.pack("<f", number(opts["act"])) if "act" in opts else std
    sts = (flag << 3) | (loc << 5) | (kind << 11)
    b = part.encode("cp437").ljust(9, b"\0")[:9]
    b += struct.pack("<H", sts)
    b += struct.pack("<bbbb", *(byte(a) for a in attr))
    b += struct.pack("<hBBhh", delay, int(tol_lo), int(tol_hi), int(pin1), int(pin2))
    b += act + std + std  # Act, Std, Mea
    b += struct.pack("<10h", *(guard + [0] * (10 - len(guard))))
    b += struct.pack("<HHBBf", 0, 0, 1, 0, 0.0)  # error counters, Rep 1, Avg 0, no stray
    b += b"\0" * 32 + struct.pack("<HH", 0, 0)   # histogram, today's counters
    assert len(b) == 101
    return b


def words(ws):
    return struct.pack("<%dh" % len(ws), *ws)


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else "data/DEMO.LST"
    out = sys.argv[2] if len(sys.argv) > 2 else "data/DEMO.ICT"
    name, points, jumpers, steps = "", 0, [], []
    with open(src, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if fields[0] == ".board":
                name = line.split(None, 1)[1]
            elif fields[0] == ".points":
                points = int(fields[1])
            elif fields[0] == ".jumper":
                jumpers += [int(fields[1]), int(fields[2])]
            else:
                steps.append(step(fields))
    # Board: type 2, one group, jumper 2 ohm, judge 20, short 5, open 80 ohm;
    # the day of the month 22, the tests' calendar day, so that the day
    # counters load as saved.
    brd = name.encode("cp437").ljust(17, b"\0")[:17]
    brd += struct.pack("<Hhhhhhhhhhh", len(steps), 2, 0, 0, 1, points, 2, 20, 5, 80, 22) + b"\0" * 5
    assert len(brd) == 44
    body = b"4.00" + brd + b"".join(steps)
    body += words([-1]) + words([-1])        # O_Table, S_Table: learnt
    body += words(jumpers + [-1, -1])        # Jump_Table
    body += struct.pack("<6H", 0, 0, 0, 0, 0, 0) * 2  # Board, Today
    body += words([-1])                      # masked pins
    with open(out, "wb") as f:
        f.write(body)


if __name__ == "__main__":
    main()
