#!/usr/bin/env bash
# Windows, under Wine: korvane.exe loads its window module, korvane_view.dll,
# and runs in its window; the same program renamed, to which the module is not
# bound, says so and runs without a window. Both end at the first tick, which
# finds no station file: exit status 1.
# Usage: window_module_win32_test.sh KORVANE_EXE VIEW_MODULE WINE_PREFIX_ROOT
set -euo pipefail

exe="$1"
module="$2"
prefix_root="$3"
wine_run="$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-run.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../shell/scratch.sh"

mkdir -p "$work/ext"
cp "$module" "$work/"
# Wine's drive Z: is the root of the Unix file system.
ext="Z:$(echo "$work/ext" | tr / '\\')"

# Runs the program under the given file name; sets status and err.
run_as() {
  cp "$exe" "$work/$1"
  status=0
  timeout 90 bash "$wine_run" --prefix-root "$prefix_root" "$work/$1" host=NOSTATION "dir=$ext" \
    2>"$work/err" </dev/null || status=$?
  err="$(tr -d '\r' <"$work/err")"
}

run_as korvane.exe
[ "$status" -eq 1 ] || fail "korvane.exe: exit status $status (expected 1); stderr: $err"
case "$err" in
  *"ne sert que"* | *"sans fen"*) fail "korvane.exe ran without its window: $err" ;;
esac

run_as Korvane2.exe
[ "$status" -eq 1 ] || fail "Korvane2.exe: exit status $status (expected 1); stderr: $err"
case "$err" in
  *"le module korvane_view.dll ne sert que le programme korvane.exe"*) ;;
  *) fail "Korvane2.exe did not say why it has no window: $err" ;;
esac
echo "ok"
