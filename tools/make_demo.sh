#!/bin/sh
# Rebuilds the demo program: the unlearnt program from data/DEMO.LST, then
# stray capacitance, open/short and automatic learning on data/DEMO.CIR with
# a fixed date and noise seed, so that the result is the same file every time.
#   tools/make_demo.sh ICTOOL OUT.ICT
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
ictool=$1
out=$2
raw="$out.raw"
python3 "$here/tools/make_demo_ict.py" "$here/data/DEMO.LST" "$raw"
rc=0
"$ictool" learn --board "$here/data/DEMO.CIR" "$raw" -o "$out" --stray --today 2026-12-22 --seed 1 > "$out.json" || rc=$?
rm -f "$raw"
if [ $rc -ne 0 ]; then
  echo "make_demo: learning left failing steps or failed (exit $rc); see $out.json" >&2
  exit 1
fi
rm -f "$out.json"
