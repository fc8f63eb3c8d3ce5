#!/bin/sh
# Has the command texts written afresh (a test program in its writing mode:
# OSTREL_WRITE_COMMANDS names the file of "case;command" lines), runs them
# with R as pasted after the table is read, and compares R's answers with
# the kept ones at a relative tolerance of 1e-10 (compare_answers.py).
#   check_reporter_commands.sh TEST_PROGRAM [FILTER FIXTURES SCRIPT KEPT]
# Without the optional arguments: the bottom-line reporters' texts
# (BottomLineR.*, run by fixtures/make_reporter_commands.R and kept in
# fixtures/reporter_commands.txt); FIXTURES is the folder of SCRIPT and KEPT.
# Exits 77 (skipped) under OSTREL_ORACLES=0, or without R unless
# OSTREL_ORACLES=1 asks for it.
set -eu
program=$1
here=$(cd "$(dirname "$0")" && pwd)
filter=${2:-BottomLineR.*}
fixtures=${3:-$here/fixtures}
script=${4:-make_reporter_commands.R}
kept=${5:-reporter_commands.txt}
if [ "${OSTREL_ORACLES:-}" = 0 ]; then
  echo "OSTREL_ORACLES=0: the comparison with R is skipped"; exit 77
fi
if ! command -v Rscript >/dev/null; then
  [ "${OSTREL_ORACLES:-}" = 1 ] && { echo "Rscript is not installed (scripts/install-oracles installs it)"; exit 1; }
  echo "Rscript is not installed: the comparison with R is skipped"; exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
OSTREL_WRITE_COMMANDS="$scratch/commands.txt" "$program" --gtest_filter="$filter" >/dev/null
cd "$fixtures"
Rscript "$script" "$scratch/commands.txt" "$scratch/answers.txt"
/usr/bin/python3 "$here/compare_answers.py" "$kept" "$scratch/answers.txt"
