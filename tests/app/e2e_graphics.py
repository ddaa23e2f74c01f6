"""tev32 end to end in tmux: the statistics chart. After open/short learning,
one passing and one failing test of the small board, the Statistics menu's
bar chart shows the board chart in the text rendering (tmux passes neither
kitty images nor sixel on), with the PNG's name on its last row; the PNG
decodes to the same picture; a key shows today's chart, another key goes back
to the text screen."""
import os
import shutil
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from tmux_harness import Tmux_Session, check, has, keys, main_screen_up, run_scenarios, see, tev32_argv  # noqa: E402

TEV32 = os.path.abspath(sys.argv[1])
DATA = os.path.abspath(sys.argv[2])

# The chart's layout in screen pixels (src/report/statis_chart.h).
DATA_LEFT, DATA_TOP, AXIS_Y, SCALE = 80, 100, 400, 3
CATEGORY_W, BAR_W, BAR_OFFSET = 170, 40, 45
PASS, FAIL, DATA_WINDOW = 9, 12, 6


def read_png(path):
    """(width, height, rows of colour indices, palette) of an indexed PNG."""
    with open(path, "rb") as f:
        b = f.read()
    assert b[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    i, idat, pal = 8, b"", []
    while i < len(b):
        n, kind = struct.unpack(">I4s", b[i:i + 8])
        body = b[i + 8:i + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            pal = [tuple(body[j:j + 3]) for j in range(0, n, 3)]
        elif kind == b"IDAT":
            idat += body
        i += 12 + n
    assert ctype == 3 and depth == 4, "4-bit indexed"
    raw = zlib.decompress(idat)
    stride = (w + 1) // 2
    rows, prev = [], bytearray(stride)
    for y in range(h):
        ft, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 1] if x > 0 else 0
            up = prev[x]
            c = prev[x - 1] if x > 0 else 0
            if ft == 1:
                line[x] = (line[x] + a) & 255
            elif ft == 2:
                line[x] = (line[x] + up) & 255
            elif ft == 3:
                line[x] = (line[x] + (a + up) // 2) & 255
            elif ft == 4:
                p = a + up - c
                pa, pb, pc = abs(p - a), abs(p - up), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else up if pb <= pc else c)) & 255
        prev = line
        rows.append([(line[x // 2] >> (4 if x % 2 == 0 else 0)) & 15 for x in range(w)])
    return w, h, rows, pal


def cell_colours(s):
    """Per cell (glyph, fg, bg) as PC colour indices."""
    text, attrs = s.capture_pc()
    return [[(text[r][c], int(attrs[r][2 * c + 1], 16), int(attrs[r][2 * c], 16)) for c in range(80)]
            for r in range(len(text))]


def check_rendering(s, png):
    """Every cell whose halves are each of one colour in the PNG shows them:
    a blank in that colour, or the upper half block over the lower colour."""
    w, h, px, pal = read_png(png)
    check((w, h) == (640, 480), "the PNG is 640 x 480: %r" % ((w, h),))
    # A view may set its palette (the histogram's background is entry 0 made
    # cyan): an entry stands for the PC colour of the same light.
    pc = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0),
          (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85),
          (255, 85, 255), (255, 255, 85), (255, 255, 255)]
    to_pc = {i: pc.index(rgb) for i, rgb in enumerate(pal) if rgb in pc}
    px = [[to_pc.get(v, -1) for v in row] for row in px]
    cells = cell_colours(s)
    checked = wrong = 0
    for r in range(24):
        for c in range(80):
            halves = []
            for y0 in (r * 20, r * 20 + 10):
                seen = {px[y][x] for y in range(y0, y0 + 10) for x in range(c * 8, c * 8 + 8)}
                halves.append(seen.pop() if len(seen) == 1 else None)
            if None in halves or -1 in halves:
                continue
            ch, fg, bg = cells[r][c]
            checked += 1
            if halves[0] == halves[1]:
                ok = bg == halves[1] and ch == " "
            else:
                ok = ch == "\u2580" and fg == halves[0] and bg == halves[1]
            if not ok:
                wrong += 1
                if wrong <= 3:
                    check(False, "cell %d,%d: %r, the PNG %r" % (c, r, cells[r][c], halves))
    check(checked > 1000 and wrong == 0, "the text rendering is the PNG's picture (%d cells, %d wrong)" % (checked, wrong))
    return px


def bar_rows(px, category, series):
    """Rows of the bar's middle column in its colour, from the axis up."""
    x = DATA_LEFT + category * CATEGORY_W + BAR_OFFSET + series * BAR_W + BAR_W // 2
    colour = PASS if series == 0 else FAIL
    n = 0
    while px[AXIS_Y - 1 - n][x] == colour:
        n += 1
    return n


def test_run(s, fault=None):
    if fault:
        keys(s, "C-F12")
        s.send_text(fault)
        keys(s, "Enter")
    # The press opens after a pass by itself; otherwise it is opened by hand.
    if not s.wait_until(lambda: "open" in s.capture_text()[25], 2):
        keys(s, "S-F11")
    check(s.wait_until(lambda: "open" in s.capture_text()[25], 10), "fixture open: %r" % s.capture_text()[25])
    keys(s, "S-F11")
    want = "FAIL" if fault else "PASS"
    check(s.wait_until(lambda: want in s.capture_text()[25], 20), "%s: %r" % (want, s.capture_text()[25]))
    keys(s, "Escape")
    check(main_screen_up(s), "back on the main screen")


def chart(tmp):
    for f in ("SMALL.ICT", "SMALL.CIR"):
        shutil.copy(os.path.join(DATA, f), tmp)
    argv = tev32_argv(TEV32, "--board", "SMALL.CIR", "SMALL.ICT")
    with Tmux_Session(argv, cols=80, rows=27, cwd=tmp) as s:
        check(main_screen_up(s), "main screen")
        keys(s, "M-l", "Enter")
        see(s, "Waiting for the fixture to close", "learning waits for the fixture")
        keys(s, "S-F11")
        see(s, "Press any key", "open/short learning done")
        keys(s, "Space", "Escape")
        test_run(s)
        test_run(s, "fault value:R2=10k")
        # Statistics, Bar chart.
        keys(s, "M-s")
        see(s, "Bar chart", "the Statistics menu")
        keys(s, "b", "Enter")
        see(s, "Board test statistic  (12-22-2026", "the board chart with its date")
        see(s, "Picture: GFX0001.PNG", "the PNG named on the last row")
        check(has(s, "Pass/Fail Percentage") and has(s, "100.00") and has(s, "Total"), "axis texts")
        png = os.path.join(tmp, "GFX0001.PNG")
        check(os.path.exists(png), "GFX0001.PNG written")
        if os.path.exists(png):
            px = check_rendering(s, png)
            # Two boards, one failed in its components: Total 50/50, O/S 100/0, Comp 50/50.
            check(bar_rows(px, 2, 0) == 50 * SCALE and bar_rows(px, 2, 1) == 50 * SCALE,
                  "Total bars 50 and 50: %d %d" % (bar_rows(px, 2, 0), bar_rows(px, 2, 1)))
            check(bar_rows(px, 0, 0) == 100 * SCALE and bar_rows(px, 0, 1) == 0, "O/S bars 100 and 0")
            check(bar_rows(px, 1, 0) == 50 * SCALE and bar_rows(px, 1, 1) == 50 * SCALE, "Comp bars 50 and 50")
            # In the text rendering the Total pass bar is light blue down to the axis.
            cells = cell_colours(s)
            col = (DATA_LEFT + 2 * CATEGORY_W + BAR_OFFSET + BAR_W // 2) // 8
            check(all(cells[r][col][2] == PASS for r in range(13, 20)), "the Total pass bar's cells")
            check(cells[8][col][2] == DATA_WINDOW, "above it the data window")
        keys(s, "x")
        see(s, "Today test statistic", "a key: today's chart")
        see(s, "Picture: GFX0002.PNG", "its own PNG")
        keys(s, "x")
        check(main_screen_up(s), "a key: back to the text screen")
        check(not has(s, "Picture:"), "the picture has gone")
        # The editor's F9: the histogram of the first step, its PNG, F10 and back.
        keys(s, "F2")
        see(s, " Step Part No", "the editor")
        keys(s, "F9")
        see(s, "Histogram display", "the histogram view")
        see(s, "Picture: GFX0003.PNG", "the histogram's PNG named")
        check(has(s, "STEP") and has(s, "R1"), "the step and its part number")
        png = os.path.join(tmp, "GFX0003.PNG")
        check(os.path.exists(png), "GFX0003.PNG written")
        if os.path.exists(png):
            check_rendering(s, png)
        before = s.capture_text()
        keys(s, "F10")
        check(s.wait_until(lambda: s.capture_text() != before and any("%" in l for l in s.capture_text()), 10),
              "F10: the bins' boundaries as percentages")
        keys(s, "Escape")
        see(s, " Step Part No", "Esc: back in the editor")
        check(not has(s, "Picture:"), "the picture has gone")
        keys(s, "F4")
        check(main_screen_up(s), "the editor left")


def main():
    run_scenarios([chart])


if __name__ == "__main__":
    main()
