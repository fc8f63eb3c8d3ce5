#!/usr/bin/env bash
# kind_footprint_test.sh SCRIPT: feeds scripts/kind-footprint patches of a
# kind added in its own folder with one registration line elsewhere (which it
# must pass), and with two lines elsewhere or a test beside it (which it must
# fail, and pass), and checks what it names.
set -euo pipefail
script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# new FILE LINES...: a diff that adds FILE with the lines.
new() {
  local file=$1; shift
  printf 'diff --git a/%s b/%s\nnew file mode 100644\n--- /dev/null\n+++ b/%s\n@@ -0,0 +1,%d @@\n' \
    "$file" "$file" "$file" "$#"
  printf '+%s\n' "$@"
}
# add FILE LINE: a diff that adds one line to FILE.
add() {
  printf 'diff --git a/%s b/%s\n--- a/%s\n+++ b/%s\n@@ -1,1 +1,2 @@\n x\n+%s\n' "$1" "$1" "$1" "$1" "$2"
}

{ new ui/panes/DSFakeViewDelegate.h '#pragma once' 'class DSFakeViewDelegate;'
  new ui/panes/DSFakeViewDelegate.cpp '#include "ui/panes/DSFakeViewDelegate.h"' 'int fake;'
  new tests/ui/panes/DSFakeViewDelegate_test.cpp '#include "ui/panes/DSFakeViewDelegate.h"'
  add ui/panes/CMakeLists.txt '  DSFakeViewDelegate.cpp'
  add app/ds_register_pane_classes.cpp 'DSFakeViewDelegate::registerPane();'
} >"$scratch/one.patch"
out=$("$script" "$scratch/one.patch") || { echo "FAIL: one registration line refused:"; echo "$out"; exit 1; }
grep -q '^kind folder: ui/panes/ (3 files added, 1 changed)$' <<<"$out" || { echo "FAIL: kind folder:"; echo "$out"; exit 1; }
grep -q '^outside it: app/ds_register_pane_classes.cpp (1 line)$' <<<"$out" || { echo "FAIL: outside:"; echo "$out"; exit 1; }

{ cat "$scratch/one.patch"; add ui/window/DSStatDocumentWindow.cpp 'showFake();'; } >"$scratch/two.patch"
if out=$("$script" "$scratch/two.patch" 2>&1); then
  echo "FAIL: a window edit beside the registration passed:"; echo "$out"; exit 1
fi
grep -q '^outside it: ui/window/DSStatDocumentWindow.cpp (1 line)$' <<<"$out" || { echo "FAIL: the window edit is not named:"; echo "$out"; exit 1; }
echo "kind_footprint_test: passed"
