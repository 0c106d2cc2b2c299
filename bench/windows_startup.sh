#!/usr/bin/env bash
# The Windows executable under Wine, beside a trivial Windows program built by
# the same MinGW compiler (hello.exe: returns at once, or idles with --idle):
#   size      korvane.exe and korvane_view.dll as built (with debug
#             information) and stripped (x86_64-w64-mingw32-strip, on copies);
#   start-up  korvane.exe --once on a small station (one file check, no
#             logger), as built and stripped, against hello.exe and
#             cmd /c exit, in one hyperfine run,
#             all on one warm wineserver (scripts/wine-run.sh --start), so
#             that what is timed is the program's own start-up and tick;
#   memory    korvane.exe --headless idle after its first tick, as built and
#             stripped, against hello.exe --idle: the resident (RSS) and
#             proportional (PSS)
#             sizes of each one's Wine process, from /proc/PID/smaps_rollup.
#             The wineserver and Wine's own services are shared by every
#             program of the prefix and are not counted. Wine reads the
#             sections of an executable into memory, the debug information
#             included: the stripped copy shows what that costs.
#   bash bench/windows_startup.sh   (WIN_STARTUP_RUNS=20 runs each;
#   KORVANE_WIN_BUILD_DIR picks the build, WIN_STARTUP_SKIP_BUILD=1 uses it as
#   it is)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KORVANE_WIN_BUILD_DIR:-${root}/build-windows}"
export KORVANE_WIN_BUILD_DIR="$build_dir"
runs="${WIN_STARTUP_RUNS:-20}"
if [ "${WIN_STARTUP_SKIP_BUILD:-0}" != 1 ]; then
  bash "$root/scripts/build-windows.sh" korvane korvane_view
fi
exe="$build_dir/korvane.exe"
module="$build_dir/korvane_view.dll"
[ -f "$exe" ] || {
  echo "windows startup bench: no $exe" >&2
  exit 1
}

work="$(mktemp -d)"
prefix_root="$build_dir/wine-bench"
wine_run=(bash "$root/scripts/wine-run.sh" --prefix-root "$prefix_root")
agent_pid=""
stripped_pid=""
idle_pid=""
# The runs hold the prefix's lock until they end: they are stopped before the
# session is.
cleanup() {
  [ -n "$agent_pid" ] && kill -TERM "$agent_pid" 2>/dev/null || true
  [ -n "$stripped_pid" ] && kill -TERM "$stripped_pid" 2>/dev/null || true
  [ -n "$idle_pid" ] && kill -TERM "$idle_pid" 2>/dev/null || true
  "${wine_run[@]}" --stop || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$root/tests/shell/wait_for.sh"

# --- Size ---------------------------------------------------------------------
kib() { echo "$(($(stat -c %s "$1") / 1024)) KiB"; }
echo "== size"
for f in "$exe" "$module"; do
  x86_64-w64-mingw32-strip -o "$work/stripped-copy" "$f"
  printf '%-18s %10s with debug information, %10s stripped\n' "$(basename "$f")" "$(kib "$f")" \
    "$(kib "$work/stripped-copy")"
done

# --- The baseline -----------------------------------------------------------------
cat >"$work/hello.c" <<'C'
#include <string.h>
#include <windows.h>
int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "--idle") == 0) Sleep(INFINITE);
  return 0;
}
C
x86_64-w64-mingw32-gcc -O2 -s -o "$work/hello.exe" "$work/hello.c"
printf '%-18s %10s stripped\n' "hello.exe" "$(kib "$work/hello.exe")"

# --- The stations ---------------------------------------------------------------
# station DIR EXE: the executable, its settings, one file check over five files.
win() { echo "Z:$1" | tr / '\\'; }
station() {
  mkdir -p "$1/out" "$1/data"
  cp "$2" "$1/korvane.exe"
  for i in 1 2 3 4 5; do printf 'x' >"$1/data/f$i.log"; done
  printf '[Config]\r\nhost=BENCH\r\ndir=%s\r\n' "$(win "$1/out")" >"$1/korvane.ini"
  printf '<r/>' >"$1/all_clients.xml"
  printf '<r><OutputFile name="bench"><Test Description="F" type="10"><Path>%s\\*.log</Path></Test></OutputFile></r>' \
    "$(win "$1/data")" >"$1/BENCH.xml"
}
st="$work/station"
station "$st" "$exe"
x86_64-w64-mingw32-strip -o "$work/korvane-stripped.exe" "$exe"
ss="$work/stripped"
station "$ss" "$work/korvane-stripped.exe"

"${wine_run[@]}" --start
# One run of each first: the station is as a station has it after its first
# minute (the status file exists), and the check of the numbers below.
for dir in "$st" "$ss"; do
  "${wine_run[@]}" "$dir/korvane.exe" --once </dev/null
  [ -f "$dir/out/bench" ] || {
    echo "windows startup bench: korvane.exe --once in $dir published nothing" >&2
    exit 1
  }
done
"${wine_run[@]}" "$work/hello.exe" </dev/null

# --- Start-up -------------------------------------------------------------------------
echo "== start-up (warm wineserver)"
q() { printf '%q ' "$@"; }
hyperfine --warmup 2 --runs "$runs" --export-markdown "$work/startup.md" \
  -n "korvane.exe --once" "$(q "${wine_run[@]}" "$st/korvane.exe" --once) </dev/null" \
  -n "korvane.exe --once (stripped)" "$(q "${wine_run[@]}" "$ss/korvane.exe" --once) </dev/null" \
  -n "hello.exe" "$(q "${wine_run[@]}" "$work/hello.exe") </dev/null" \
  -n "cmd /c exit" "$(q "${wine_run[@]}" "$prefix_root/null/drive_c/windows/system32/cmd.exe" /c exit) </dev/null"
cat "$work/startup.md"

# --- Idle memory ----------------------------------------------------------------------
# The Wine process of a program: the one of this prefix whose command line
# names it.
wine_process() {
  local name="$1" p
  for p in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qxF "WINEPREFIX=${prefix_root}/null" || continue
    tr '\0' ' ' 2>/dev/null <"$p/cmdline" | grep -qiF "$name" || continue
    [[ "$(readlink "$p/exe" 2>/dev/null)" == *wine* ]] || continue
    basename "$p"
    return 0
  done
  return 1
}
sizes() { awk '/^Rss:/ { r = $2 } /^Pss:/ { p = $2 } END { printf "RSS %6d KiB  PSS %6d KiB", r, p }' \
  "/proc/$1/smaps_rollup"; }

echo "== idle memory"
rm -f "$st/out/bench" "$ss/out/bench"
"${wine_run[@]}" "$st/korvane.exe" --headless </dev/null &
agent_pid=$!
"${wine_run[@]}" "$ss/korvane.exe" --headless </dev/null &
stripped_pid=$!
"${wine_run[@]}" "$work/hello.exe" --idle </dev/null &
idle_pid=$!
for dir in "$st" "$ss"; do
  wait_for 30 test -f "$dir/out/bench" || {
    echo "windows startup bench: korvane.exe --headless in $dir published nothing" >&2
    exit 1
  }
done
sleep 3
for run in "korvane.exe --headless:$st/korvane.exe" "korvane.exe --headless (stripped):$ss/korvane.exe" \
  "hello.exe --idle:hello.exe"; do
  pid="$(wine_process "${run#*:}")" || {
    echo "windows startup bench: no Wine process of ${run#*:}" >&2
    exit 1
  }
  printf '%-36s %s (pid %s)\n' "${run%%:*}" "$(sizes "$pid")" "$pid"
done
