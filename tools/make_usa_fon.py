#!/usr/bin/env python3
"""Writes data/USA.FON, the English text resource file, as code page 437 bytes.

Every text is one token of the file: the rest of a line, or the text between two double
quotes (used where a text ends with blanks). A token cannot begin with a blank, a comma or a
double quote, cannot hold a double quote and is at most 79 characters long; "NONE" stands for
an empty text. The checks below refuse anything else, so a wrong text fails here and not
when the program loads the file.

Conventions of the texts:
- "&" marks the hot letter of a menu title or item; the drawing code removes it and shows the
  letter after it in the hot colour. A 0x10 byte ends an item that opens a sub-menu.
- Function-key names end with a blank, so that the description does not touch the key.
- Frames are drawn with the box characters of code page 437; their value fields (board name,
  counters, percentages, status fields) are blank cells that the program writes over.
"""
import sys

KEYWORDS = {"[END]", "NULL", "[MAIN_MENU_BAR]", "[MAIN_MENU_ITEM]", "[MAIN_MENU_HELP]",
            "[SUB_MENU_ITEM]", "[SUB_MENU_HELP]", "[FUNC_KEY]", "[FRAME]", "[HELP]",
            "[MULTI_STR]", "[DIAG_STR]", "[COMMENT_STR]"}
SUBMENU = "\x10"  # the item opens a sub-menu
OHM = "\u03a9"    # 0xEA in code page 437

# ---------------------------------------------------------------------------------------
# Menus: titles in bar order; per menu the items in command order, each (item, help line).

TITLES = ["&File", "&Edit", "&Learn", "&Print", "&Statistics", "&Diagnostics", "&Config",
          "&Other"]

MENUS = [
    [("&Load...", "Load a test program from a file"),
     ("&Save...", "Save the test program to a file"),
     ("&New program", "Clear the test program and start a new one"),
     ("&Merge...", "Append the steps of another test program to this one"),
     ("&About...", "Version of TEVRON-6814"),
     ("Comman&d shell", "Run a command shell; type EXIT there to come back"),
     ("E&xit", "Leave TEVRON-6814 (also Alt-X)")],
    [("&Quick edit", "Edit part numbers, values, locations and pins of the steps"),
     ("&Debug edit", "Edit every field of the steps"),
     ("&Edit mask pins", "Choose the fixture points that the open/short test leaves out"),
     ("&Sort steps " + SUBMENU, "Sort the steps of the program")],
    [("&Open/short learning", "Learn the open/short map of the fixture from a good board"),
     ("&Auto learning", "Learn the steps from a good board: values, pin order and guards"),
     ("&Stray C learning", "Learn the stray capacitance of small capacitors, fixture open")],
    [("&Print failures", "Print the failure report of the last test"),
     ("Print sh&ort links", "Print the short links (joined points) learnt from the board"),
     ("&Display short links", "Show the short links on the pin map"),
     ("Pin to &component list", "Print, for every fixture point, the steps that use it"),
     ("Failures by &location", "Print the failure counts by board location"),
     ("Statistics &report", "Print the statistics of all boards and of today"),
     ("Program listing (&all)", "Print the whole test program, step by step")],
    [("Failures by &location", "Show the failure counts on the board location grid"),
     ("&Component failures", "List the steps by their failure count over all boards"),
     ("&Today's failures", "List the steps by their failure count of today"),
     ("&Bar chart", "Chart of the pass and fail percentages, all boards and today"),
     ("Delete &statistics", "Clear every counter and every step histogram")],
    [("&Reset hardware", "Detect and initialise the tester cards again"),
     ("&I/O card test", "Self-test of the I/O card or cards"),
     ("&Measurement card test", "Self-test of the measurement card and of its calibration"),
     ("&Switch tests " + SUBMENU, "Relay, open/short and pin finding tests of the switch matrix"),
     ("&Calibration", "Calibrate the meter and the current ranges"),
     ("&Press adjustment", "Close the press so that the fixture can be adjusted"),
     ("Panel s&witch test", "Show the state of the panel buttons and of the fixture switch"),
     ("Printer &test", "Print a test page with every character")],
    [("&Program setup...", "Board name, test type, groups, points and thresholds of the program"),
     ("&System setup...", "Settings of the tester station, kept in ICT.CNF"),
     ("&Tolerance setup...", "Default tolerances of new steps, per component class")],
    [("&No command", "This menu holds no command yet")],
]

SUB_MENUS = [
    [("&Part number", "Sort the steps by part number (R9 comes before R10)"),
     ("&Type", "Sort the steps by component type"),
     ("Pin &+ (first pin)", "Sort the steps by first pin, then by second pin"),
     ("Pin &- (second pin)", "Sort the steps by second pin, then by first pin"),
     ("&Location", "Sort the steps by board location"),
     ("Pin p&airs together", "Sort by pins and bring the steps on one pin pair together"),
     ("&IC groups", "Group the IC steps that share their pins; the order stays otherwise"),
     ("IC groups, mask &copies", "Group the IC steps that share pins and mask all but one of each")],
    [("&Reset all relays", "Open every relay of the switch matrix"),
     ("&Switch test", "Test the relays of every fixture point"),
     ("&All open / all short", "Show every open and every short of the fixture on the pin map"),
     ("&Pin finding", "Show the fixture points touched with the probe")],
]

# ---------------------------------------------------------------------------------------
# Function-key lines: (key, description) per group, one pair per built-in column.

FUNC_KEYS = [
    [("F1 ", "Test"), ("F2 ", "Edit"), ("F5 ", "Failures"), ("F9 ", "Pin finding"),
     ("F10 ", "Menu")],
    [("F1 ", "Help"), ("F2 ", "Save"), ("F4 ", "Exit"), ("F8 ", "Swap pin"), ("Esc ", "Cmd"),
     ("Alt-S ", "Mode"), ("Ctrl-A ", "Learn step")],
    [("F1 ", "Auto"), ("F3 ", "Undo"), ("F5 ", "Clear"), ("F8 ", "Swap pin"),
     ("Ctrl-A ", "Learn"), ("Esc ", "Back to the editor")],
    [("F1 ", "Test"), ("F5 ", "Other view"), ("F7 ", "Print fails"),
     ("Esc ", "Back to the main screen")],
]

# ---------------------------------------------------------------------------------------
# Frames.

H, V = "\u2550", "\u2551"          # double line
TL, TR, BL, BR = "\u2554", "\u2557", "\u255a", "\u255d"
SEP_L, SEP_R, h = "\u255f", "\u2562", "\u2500"   # single separator inside a double frame


def top(width, title):
    t = " " + title + " "
    left = (width - 2 - len(t)) // 2
    return TL + H * left + t + H * (width - 2 - left - len(t)) + TR


def row(width, text=""):
    return V + text.ljust(width - 2) + V


def status_frame():
    """Frame 0, at column 54 row 3: board name at +2,+1; values at column +13, rows +3..+17."""
    w = 24
    def field(label, unit=""):
        # label in columns 2-10, ':' at 11, value from 13 (8 cells), unit at 17
        return row(w, " " + label.ljust(9) + ":" + " " * 5 + unit)
    lines = [top(w, "TEVRON-6814"), row(w), SEP_L + h * (w - 2) + SEP_R,
             field("Points"), row(w), field("Steps"), row(w), field("Groups"), row(w),
             field("Learn R", OHM), row(w), field("Short R", OHM), row(w),
             field("Open R", OHM), row(w), field("Fail view"), row(w), field("Printing"),
             BL + H * (w - 2) + BR]
    return lines


def percent_frame():
    """Frame 7, at column 54 row 3: board name at +2,+1; percentages at column +13, rows
    +5, +7, +9 (all boards) and +13, +15, +17 (today)."""
    w = 24
    def field(label):
        return row(w, "  " + label.ljust(8) + ":")
    sep = SEP_L + h * (w - 2) + SEP_R
    return [top(w, "Failure rate"), row(w), sep, row(w, " All boards"), row(w),
            field("Boards"), row(w), field("O/S"), row(w), field("Parts"), sep,
            row(w, " Today"), row(w), field("Boards"), row(w), field("O/S"), row(w),
            field("Parts"), BL + H * (w - 2) + BR]


def test_frame():
    """Frame 1, at column 4 row 11, characters only: status fields at column +21 of rows +1
    (board of the panel), +3 (open/short test) and +5 (component test). The group numbers
    and marks of a panel go below it, on rows +7 to +10."""
    w = 44
    def field(label):
        return "\u2502 " + label.ljust(17) + ":" + " " * (w - 21) + "\u2502"
    blank = "\u2502" + " " * (w - 2) + "\u2502"
    legend = " O passed  X failed "
    bottom = "\u2514" + "\u2500" * 2 + legend + "\u2500" * (w - 4 - len(legend)) + "\u2518"
    title = " Board test "
    left = (w - 2 - len(title)) // 2
    return ["\u250c" + "\u2500" * left + title + "\u2500" * (w - 2 - left - len(title)) + "\u2510",
            field("Board of panel"), blank, field("Open/short test"), blank,
            field("Component test"), bottom]


FONT = {  # 6-pixel high letters for the banners, two pixel rows to a text row
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#...."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "####."],
    "F": ["#####", "#....", "#....", "####.", "#....", "#...."],
    "I": ["###", ".#.", ".#.", ".#.", ".#.", "###"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#####"],
    "B": ["####.", "#...#", "####.", "#...#", "#...#", "####."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#..#.", "#...#"],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#.."],
}
HALF = {("#", "#"): "\u2588", ("#", "."): "\u2580", (".", "#"): "\u2584", (".", "."): " "}


def big(word):
    """Three text rows of half blocks for a word, one blank column between letters."""
    pix = [".".join(FONT[ch][r] for ch in word) for r in range(6)]
    return ["".join(HALF[p] for p in zip(pix[r], pix[r + 1])) for r in range(0, 6, 2)]


def banner(word):
    """Frames 2-4, at column 4 row 4: five lines, the word in large letters in a box."""
    w = 44
    rows = big(word)
    lines = [TL + H * (w - 2) + TR]
    for r in rows:
        left = (w - 2 - len(r)) // 2
        lines.append(V + " " * left + r + " " * (w - 2 - left - len(r)) + V)
    lines.append(BL + H * (w - 2) + BR)
    return lines


def grid(rows, cols, cell_w, cell_h):
    """Frames 5 and 6, at column 4 row 4: rows x cols cells, cell_w columns and cell_h rows
    apart (the borders included)."""
    def line(l, m, r, fill):
        return l + (fill * (cell_w - 1) + m) * (cols - 1) + fill * (cell_w - 1) + r
    out = [line("\u250c", "\u252c", "\u2510", "\u2500")]
    for i in range(rows):
        out += [line("\u2502", "\u2502", "\u2502", " ")] * (cell_h - 1)
        out.append(line("\u2514", "\u2534", "\u2518", "\u2500") if i == rows - 1
                   else line("\u251c", "\u253c", "\u2524", "\u2500"))
    return out


FRAMES = [status_frame(), test_frame(), banner("PASS"), banner("FAIL"), banner("ABORT"),
          grid(5, 8, 9, 3), grid(2, 3, 18, 6), percent_frame()]

# ---------------------------------------------------------------------------------------

HELP = [
    "Up/Down: item  Left/Right: menu  Letter: go to item  Enter: run it  Esc: close",
    "Tab: name/files/dirs  Arrows, PgUp/PgDn: move  Enter: choose  Esc: cancel",
    "Up/Down, PgUp/PgDn, Home/End: scroll the list   Esc: close",
    "Tab/Up/Down: field  Space/Left/Right: choice  Esc: close (V,I,F: Enter accepts)",
    "Arrows, Home/End: move   Space: mask or unmask the pin   Esc: keep and leave",
]

MULTI_STR = [
    ["Program file :", "Total steps :"],
    ["Total steps :", "Steps learnt :", "Progress :", "Esc stops the learning"],
    ["Date :", "TEVRON-6814 TEST", "Test time :", "sec"],
    ["TEVRON-6814 ICT Version", "Built", "In-circuit tester for assembled circuit boards",
     "Press any key to continue"],
]

CLASSES = ["R Resistor", "L Inductor", "C Capacitor", "D Diode", "Z Zener", "Q,P Transistor",
           "F FET", "U IC", "J Jumper"]

DIAG = [
    [("Board name  : ", "Name of the board, up to 14 characters"),
     ("Test type   : ", "O/S: open/short test only, COMP: components only, O/S_COMP: both"),
     ("Location    : ", "Location grid of the board: 5X8 (5 rows, 8 columns) or 2X3"),
     ("Group order : ", "Boards on the result grid: RIGHT left to right, LEFT right to left"),
     ("Groups      : ", "Number of identical boards (groups) in the fixture, 1-20"),
     ("Points      : ", "Fixture points of one board (group), 0-1024"),
     ("Jumper R    : ", "Standard value in ohms of new jumper (J) steps, 0-20"),
     ("Learn R     : ", "Resistance threshold of the open/short learning, 0-250 ohms"),
     ("Short R     : ", "Short threshold of the open/short test, 0-250 ohms"),
     ("Open R      : ", "Open threshold of the open/short test, 0-250 ohms")],
    [("Press release  : ", "Press after a test: AUTO always released, MANU never, HALF after a pass"),
     ("Fail view      : ", "Shown after a failed test: OFF, O/S_COMP failure list or LOC_COMP map"),
     ("Printing       : ", "Print the failures of each board after its test: OFF or ON"),
     ("Sound          : ", "Sound of the results: OFF, PC speaker or ICT beeper"),
     ("Retries        : ", "Retries of a failing board, 0-3"),
     ("O/S break      : ", "ON: a board that fails the open/short test skips the component test"),
     ("Line feeds     : ", "Line feeds after each printed report, 0-11"),
     ("Error limit    : ", "Most open/short error pins recorded, and failures per printed page, 0-20"),
     ("Close delay    : ", "Wait after the fixture has closed, in tenths of a second, 0-100"),
     ("Backup minutes : ", "Automatic backup of the program every so many minutes, 0 = off, 0-60"),
     ("Mains frequency: ", "Frequency of the mains supply: 60 Hz or 50 Hz"),
     ("Location labels: ", "Labels of the location grid: columns and rows, each in either order"),
     ("Text file      : ", "Text resource file (.FON) loaded at the next start"),
     ("Auto range     : ", "ON: a failing R, L or C step is measured again in automatic range"),
     ("Relay slot     : ", "Slot of the user relay card, 0 = no user relays, 0-16")],
    [pair for name in CLASSES for pair in (
        (name.ljust(15) + "Low: ", "Lower tolerance in percent of new " + name[name.index(" ") + 1:]
         + " steps, 0-99"),
        ("High: ", "Upper tolerance in percent of new " + name[name.index(" ") + 1:]
         + " steps, 0-200"))],
]


def location_help():
    """Entry 40: the program writes the row and column label ranges at columns 4 and 18."""
    s = "Row".ljust(11) + "Column".ljust(13) + ": location of the part, row label then column"
    assert s[4:10].strip() == "" and s[18:24].strip() == ""
    return s


COMMENTS = {
    0: "F10 or Alt+letter: menus   F1: test   F2: edit   F9: pin finding   Alt-X: exit",
    1: "Disk or device error (not ready, write protected?), press any key...",
    2: "TEVRON-6814 is starting: looking for the tester cards, please wait...",
    3: "Leave TEVRON-6814 ? (Y/N)",
    4: "Ctrl-Break: stop TEVRON-6814 ? (Y/N)",
    5: "Type EXIT and press Enter to come back to TEVRON-6814.",
    6: "Clear the program and start a new one ? (Y/N)",
    7: "Press any key to continue...",
    8: "No fixture points (see Board setup), press any key...",
    9: "The measurement card is not found, press any key...",
    10: "Not ready: check the cards, steps, O/S learning and fixture; press any key...",
    11: "Learning the open/short map of the board, please wait...",
    12: "Waiting for the fixture to close... (any key cancels)",
    13: "Waiting for the fixture to open... (any key cancels)",
    14: "The press is released but the fixture is still closed, please open it...",
    15: "Adjust the press now, then press Esc",
    16: "F1 or closing the fixture: test   F5: failure views   F7: print   Esc: return",
    17: "Learning the current step, please wait...",
    18: "Esc: return   Probe: touch fixture points to find them",
    19: "Printing, please wait... (Esc stops a listing)",
    20: "L n: go to step n   S x: search this column for x   C a b x: set steps a-b to x",
    21: "Command : ",
    25: "Save as : ",
    26: "The program is full (2048 steps), press any key...",
    27: "Not merged: no steps, or over 2048 in all; press any key...",
    28: "The shell could not be started or was stopped; press any key",
    29: "Delete all statistics counters ? (Y/N)",
    31: "The file cannot be opened, press any key...",
    32: "Write the program to this file ? (Y/N)",
    33: "The file already exists, overwrite it ? (Y/N)",
    34: "The program has changed, save it ? (Y/N)",
    35: "There is nothing to save, press any key...",
    36: "This is not a test program file, press any key...",
    # 38 + the editor's field index
    38: "Part number, up to 8 chars; its first letter R L C D Z Q F U J P gives the type",
    39: "Actual value of the part: a number and a prefix p n u m K M G, e.g. 4.7K, 100N",
    40: location_help(),
    41: "First pin (Pin+): type the fixture point or touch it with the probe",
    42: "Second pin (Pin-): type the fixture point or touch it with the probe",
    43: "Type: R L C D ZEN TR FET IC J, R/C ... L+C, PHO RLY HFE DR DCH HV",
    44: "Standard value that the reading is judged against (prefix p n u m K M G)",
    45: "Reading, measured live: Ctrl-U/Ctrl-N range up/down, M mask, other keys leave",
    46: "Delay before the reading, in 10 ms, 0-9999",
    47: "Upper tolerance T+ in percent, 0-200",
    48: "Lower tolerance T- in percent, 0-99",
    49: "Mask: M leaves the step out of the tests, blank tests it",
    50: "Flag: V adjustable part, N or P transistor polarity; PHO steps: C, E, N or P",
    51: "Range scale of the measurement, 1-8 (0 keeps it)",
    52: "Guard pins: F1 opens the guard window (Alt-G does from any field)",
}
LAST_COMMENT = 52

# ---------------------------------------------------------------------------------------


def token(text, section, quote=False):
    """One text as it is written in the file; quoted when it ends with blanks, or when
    another text follows it on the same line."""
    if text == "":
        return "NONE"
    assert text not in KEYWORDS and text != "NONE", (section, text)
    assert '"' not in text and "\n" not in text and "\r" not in text, (section, text)
    assert text[0] not in ' ,\t', (section, text)
    assert len(text) <= 79, (section, len(text), text)
    text.encode("cp437")
    return '"' + text + '"' if quote or text != text.rstrip(" ,\t") else text


def build():
    out = []
    def remark(*lines):
        out.append("")
        for line in lines:
            assert line[0] not in ' ,"[' and line not in KEYWORDS and '"' not in line
            out.append(line)
    def section(name, groups, pairs=False):
        out.append(name)
        for g in groups:
            for item in g:
                if pairs:
                    out.append(token(item[0], name, True) + " " + token(item[1], name))
                else:
                    out.append(token(item, name))
            out.append("NULL")
        out.append("NULL")
    def one_list(name, texts):
        out.append(name)
        out.extend(token(t, name) for t in texts)
        out.append("NULL")

    out.append("TEVRON-6814 text resource file, English.")
    out.append("Lines outside the sections are remarks. A text with blanks at its end is quoted.")
    remark("Menu bar titles; & marks the hot letter, the Alt key of the menu.")
    one_list("[MAIN_MENU_BAR]", TITLES)
    remark("Menu items, one group per menu in bar order, items in command order.",
           "& marks the hot letter of each item.")
    section("[MAIN_MENU_ITEM]", [[i for i, _ in m] for m in MENUS])
    remark("Help lines of the menu items, shown on the comment line.")
    section("[MAIN_MENU_HELP]", [[t for _, t in m] for m in MENUS])
    remark("Sub-menus: group 0 step sorting, group 1 switch tests.")
    section("[SUB_MENU_ITEM]", [[i for i, _ in m] for m in SUB_MENUS])
    section("[SUB_MENU_HELP]", [[t for _, t in m] for m in SUB_MENUS])
    remark("Function-key lines: group 0 main screen, 1 step editor, 2 guard points,",
           "3 test screen. Each line is a key name and its meaning.")
    section("[FUNC_KEY]", FUNC_KEYS, pairs=True)
    remark("Frames: 0 status, 1 test, 2 pass, 3 fail, 4 abort, 5 location grid 5x8,",
           "6 location grid 2x3, 7 failure rates.")
    section("[FRAME]", FRAMES)
    remark("Help lines: 0 menus, 1 file selector, 2 statistics lists, 3 dialogs, 4 mask pins.")
    one_list("[HELP]", HELP)
    remark("Fixed labels: 0 editor title row, 1 auto learning, 2 test screen title row,",
           "3 About box.")
    section("[MULTI_STR]", MULTI_STR)
    remark("Dialog fields, label and comment: 0 board setup, 1 system setup, 2 tolerances.")
    section("[DIAG_STR]", DIAG, pairs=True)
    remark("Comment line messages and questions, entries 0 to 52; NONE is an empty entry.")
    one_list("[COMMENT_STR]", [COMMENTS.get(k, "") for k in range(LAST_COMMENT + 1)])
    out.append("")
    out.append("[END]")
    return ("\n".join(out) + "\n").encode("cp437")


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "data/USA.FON"
    data = build()
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
