#!/usr/bin/env bash
# Times the whole application refusing the two bombs of make_bombs.py (a
# 0.8 MB workbook whose shared strings inflate to 820 MB, a CSV with a
# field of 1 GiB): `ostrel --quit-after-launch FILE`, offscreen, with its
# wall and CPU time, peak resident size and message, and the load average.
#   bench/import/run_bombs.sh [OSTREL_BINARY]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
app="${1:-$here/../../build/release/bin/ostrel}"
folder="${TMPDIR:-/tmp}/ostrel-bombs"
mkdir -p "$folder"
[ -f "$folder/bomb.xlsx" ] && [ -f "$folder/field.csv" ] || /usr/bin/python3 "$here/make_bombs.py" "$folder"
ls -l "$folder"
export QT_QPA_PLATFORM=offscreen
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for file in bomb.xlsx field.csv; do
  /usr/bin/time -f "$file: wall %e s, cpu %U + %S s, peak %M KB" "$app" --quit-after-launch "$folder/$file" 2>&1 |
    grep -E "^(error|table|notice):|wall" || true
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
