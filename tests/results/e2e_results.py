"""tev32 end to end in tmux with the results record: RESULTS.CNF asks for the
serial number, the test screen asks for it once the fixture closes, the board
is tested, and ictool results finds the record with that serial, the station
of the settings and --db's file; the factory message is in its directory."""
import glob
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from tmux_harness import Tmux_Session, check, keys, run_scenarios, see, tev32_argv  # noqa: E402

TEV32 = os.path.abspath(sys.argv[1])
ICTOOL = os.path.abspath(sys.argv[2])
DATA = os.path.abspath(sys.argv[3])


def serial_asked(tmp):
    board = os.path.join(DATA, "SMALL.CIR")
    subprocess.run([ICTOOL, "learn", "--board", board, os.path.join(DATA, "SMALL.ICT"), "-o",
                    os.path.join(tmp, "SMALL.ICT")], check=True, stdout=subprocess.DEVNULL)
    os.mkdir(os.path.join(tmp, "MSG"))
    with open(os.path.join(tmp, "RESULTS.CNF"), "w") as f:
        f.write("station=E2E-1\nask_serial=1\nmessages=MSG\n")
    db = os.path.join(tmp, "LINE.DB")
    argv = tev32_argv(TEV32, "--board", board, "--db", db, "SMALL.ICT")
    with Tmux_Session(argv, cols=80, rows=27, cwd=tmp) as s:
        see(s, "F1 Test", "main screen")
        keys(s, "F1")
        see(s, "Waiting for the fixture to close", "the test waits for the fixture")
        keys(s, "S-F11")
        see(s, "Serial no.:", "the serial number is asked for")
        s.send_text("PCB-0007")
        keys(s, "Enter")
        see(s, "Component test   : OK", "the board is tested")
        check(s.wait_until(lambda: "PASS" in s.capture_text()[25], 10), "the pass lamp")
    out = subprocess.run([ICTOOL, "results", "--db", db, "list", "--json"], check=True,
                         capture_output=True, text=True).stdout
    records = json.loads(out)["records"]
    check(len(records) == 1, "one record: %r" % records)
    r = records[0]
    check(r["serial"] == "PCB-0007" and r["verdict"] == "PASS" and r["station"] == "E2E-1",
          "the record: %r" % r)
    check(not os.path.exists(os.path.join(tmp, "RESULTS.DB")), "--db's file, not the default one")
    msgs = glob.glob(os.path.join(tmp, "MSG", "*.json"))
    check(len(msgs) == 1, "one factory message: %r" % msgs)
    with open(msgs[0]) as f:
        unit = json.load(f)["TestedUnits"][0]
    check(unit["UnitIdentifier"] == "PCB-0007" and unit["OverallResult"] == "Passed", "the message: %r" % unit)


def main():
    run_scenarios((serial_asked,))


if __name__ == "__main__":
    main()
