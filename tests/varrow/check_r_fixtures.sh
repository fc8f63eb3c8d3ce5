#!/bin/sh
# Runs the R scripts of the fits' fixtures afresh and compares what they
# write with the committed fixtures (compare_fixtures.py): the data the
# scripts make, and what R reports on it.
#   check_r_fixtures.sh
# Exits 77 (skipped) under OSTREL_ORACLES=0, or without R unless
# OSTREL_ORACLES=1 asks for it.
set -eu
if [ "${OSTREL_ORACLES:-}" = 0 ]; then
  echo "OSTREL_ORACLES=0: the comparison with R is skipped"; exit 77
fi
if ! command -v Rscript >/dev/null; then
  [ "${OSTREL_ORACLES:-}" = 1 ] && { echo "Rscript is not installed (scripts/install-oracles installs it)"; exit 1; }
  echo "Rscript is not installed: the comparison with R is skipped"; exit 77
fi
tests=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The scripts write beside themselves and read each other's helpers by
# relative path: each runs in a copy of the folders.
mkdir -p "$scratch/varrow" "$scratch/regression"
cp -r "$tests/varrow/fixtures" "$scratch/varrow/"
cp -r "$tests/regression/fixtures" "$scratch/regression/"
status=0
check() {
  folder=$1 script=$2; shift 2
  (cd "$scratch/$folder/fixtures" && Rscript "$script" >/dev/null 2>&1) || {
    echo "$folder/fixtures/$script failed"; status=1; return; }
  /usr/bin/python3 "$tests/varrow/compare_fixtures.py" "$tests/$folder/fixtures" \
    "$scratch/$folder/fixtures" "$@" || status=1
}
check varrow make_shifted.R shifted.csv shifted_expected.csv
check varrow make_cox.R pbc.csv lung.csv veteran.csv cox_expected.csv
check varrow make_fixed_effects.R fe_linear.csv fe_glm.csv fe_expected.csv
check regression make_edge_models.R edge_pbc.csv edge_binary_panels.csv edge_models_expected.csv
exit $status
