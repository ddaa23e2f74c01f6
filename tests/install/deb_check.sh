#!/bin/bash
# deb_check.sh BUILD_DIR SOURCE_DIR: builds the package (packaging/make_deb.sh),
# unpacks it with dpkg-deb -x into a scratch directory and checks it there:
# its control fields and files, `tev32 --version`, `ictool dump` of the
# packaged demo program, and (with tmux) that the unpacked tev32 loads a
# program from its own data directory, one that only the package holds.
set -uo pipefail
build=$1
src=$2
for t in dpkg-deb dpkg-shlibdeps python3; do
  command -v "$t" > /dev/null || { echo "skipped: no $t"; exit 77; }
done
scratch=$(mktemp -d /tmp/tevXXXXXX)  # short: the program keeps names in 50 characters
session=tevdeb$$
trap 'tmux kill-session -t "$session" 2> /dev/null; rm -rf "$scratch"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

deb=$("$src/packaging/make_deb.sh" "$build" "$scratch/out") || { echo "FAIL: make_deb.sh"; exit 1; }
[ -f "$deb" ] || { echo "FAIL: no package at '$deb'"; exit 1; }
root=$scratch/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = tev6814 ] || fail "Package field"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libpng16-16; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: '$depends'"
done
for f in usr/bin/tev32 usr/bin/ictool usr/share/man/man1/tev32.1.gz usr/share/man/man1/ictool.1.gz \
         usr/share/tev6814/USA.FON usr/share/tev6814/DEMO.ICT usr/share/tev6814/DEMO.CIR; do
  [ -f "$root/$f" ] || fail "package lacks $f"
done

version=$("$root/usr/bin/tev32" --version) || fail "tev32 --version: status $?"
expect=$(sed -n 's/.*VERSION = "\(.*\)";.*/\1/p' "$src/src/app/shell.h")
[ "$version" = "tev32 $expect" ] || fail "tev32 --version printed '$version', not 'tev32 $expect'"
[ "$(dpkg-deb -f "$deb" Version)" = "$expect" ] || fail "Version field is not $expect"

"$root/usr/bin/ictool" dump "$root/usr/share/tev6814/DEMO.ICT" --today 2026-12-22 > "$scratch/dump.json" ||
  fail "ictool dump: status $?"
python3 - "$scratch/dump.json" << 'PY' || fail "ictool dump output"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["version"] and len(d["steps"]) == 71, d.get("version")
PY

# The data directory of the unpacked tree: a program only it holds, named
# without a directory, from an empty working directory.
if command -v tmux > /dev/null; then
  cp "$root/usr/share/tev6814/DEMO.ICT" "$root/usr/share/tev6814/PK.ICT"
  mkdir "$scratch/work"
  tmux new -d -s "$session" -x 80 -y 27 "cd '$scratch/work' && env -u TEV_DATA_DIR '$root/usr/bin/tev32' --speed full PK.ICT; sleep 30"
  screen=""
  for _ in $(seq 50); do
    sleep 0.2
    screen=$(tmux capture-pane -p -t "$session" 2> /dev/null)
    [[ $screen == *"Steps    : 0071"* ]] && break
  done
  [[ $screen == *"DEMO BOARD"* && $screen == *"Steps    : 0071"* ]] ||
    fail "the unpacked tev32 did not load PK.ICT from its data directory:"$'\n'"$screen"
fi

[ $fails = 0 ] && echo "package $(basename "$deb") checked"
exit $((fails > 0))
