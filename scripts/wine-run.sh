#!/usr/bin/env bash
# Runs a Windows program under Wine in a private Wine prefix and exits with the
# program's exit status. The toolchain file cmake/mingw-w64-x86_64.cmake makes
# this script the emulator of every cross-built program, so add_test() and
# gtest_discover_tests() run the tests through it.
#
#   bash scripts/wine-run.sh [OPTIONS] [--] PROGRAM.exe [ARGUMENTS...]
#   bash scripts/wine-run.sh [OPTIONS] --init | --start | --stop
#
# Options:
#   --display          windows go to the X display $DISPLAY (e.g. an Xvfb one);
#                      without it Wine's null graphics driver is used: windows
#                      exist and get their messages but are shown nowhere and
#                      no display server is needed.
#   --prefix-root DIR  where the prefixes live (also $KORVANE_WINE_ROOT); the
#                      default is "wine" in the build folder holding PROGRAM,
#                      or the current folder when there is no program: the
#                      nearest folder above it with a CMakeCache.txt.
#   --init             only make the prefix.
#   --start, --stop    keep the prefix's wineserver running from --start to
#                      --stop, so that a series of runs (a whole ctest run)
#                      skips Wine's start-up each time.
#
# The prefix (DIR/null, or DIR/x11 with --display) is made on first use by
# "wineboot --init". Outside a --start/--stop session, the last run to end
# stops the prefix's wineserver by its process id, which takes the Wine
# processes of the prefix with it: nothing is left running. WINEDEBUG defaults
# to -all; Wine's Mono and Gecko installers and its menu builder are disabled.
set -euo pipefail

say() { echo "wine-run: $*" >&2; }
die() {
  say "$*"
  exit 125
}

driver=null
root="${KORVANE_WINE_ROOT:-}"
action=run
while [ "$#" -gt 0 ]; do
  case "$1" in
    --display) driver=x11 ;;
    --prefix-root)
      [ "$#" -ge 2 ] || die "--prefix-root needs a folder"
      root="$2"
      shift
      ;;
    --init) action=init ;;
    --start) action=start ;;
    --stop) action=stop ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    --)
      shift
      break
      ;;
    -*) die "unknown option: $1 (see --help)" ;;
    *) break ;;
  esac
  shift
done

start_dir="$PWD"
if [ "$action" = run ]; then
  [ "$#" -ge 1 ] || die "no program to run (see --help)"
  program="$1"
  shift
  [ -f "$program" ] || die "no such program: $program"
  start_dir="$(cd "$(dirname "$program")" && pwd)"
fi
if [ -z "$root" ]; then
  dir="$start_dir"
  while [ "$dir" != / ] && [ ! -f "${dir}/CMakeCache.txt" ]; do dir="$(dirname "$dir")"; done
  [ -f "${dir}/CMakeCache.txt" ] || dir="$start_dir"
  root="${dir}/wine"
fi
mkdir -p "$root"
root="$(cd "$root" && pwd)"

export WINEPREFIX="${root}/${driver}"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=${WINEDLLOVERRIDES:+;${WINEDLLOVERRIDES}}"
if [ "$driver" = null ]; then
  unset DISPLAY WAYLAND_DISPLAY
else
  [ -n "${DISPLAY:-}" ] || die "--display needs DISPLAY to name an X display"
fi
ready="${WINEPREFIX}/.korvane-ready"
session="${root}/${driver}.session"

# --- The prefix's wineserver -------------------------------------------------
# The server holds a write lock on the file "lock" in its folder
# server-<device>-<inode of the prefix>, which lies in /tmp/<the name in the
# prefix's file "wineserver"> (Debian) or in /tmp/.wine-<uid> (upstream Wine).
# /proc/locks names the holder of that lock: the server of this prefix, and no
# other process of the same name.
server_pid() {
  [ -d "$WINEPREFIX" ] || return 0
  local dev ino name lock id pid dirs=()
  read -r dev ino < <(stat -c '%d %i' "$WINEPREFIX")
  name="$(printf 'server-%x-%x' "$dev" "$ino")"
  [ -r "${WINEPREFIX}/wineserver" ] && dirs+=("/tmp/$(cat "${WINEPREFIX}/wineserver")")
  dirs+=("/tmp/.wine-$(id -u)")
  for lock in "${dirs[@]/%//${name}/lock}"; do
    [ -e "$lock" ] || continue
    # /proc/locks names a file as major:minor:inode of its device (hex) and inode.
    read -r dev ino < <(stat -c '%d %i' "$lock")
    id="$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$ino")"
    pid="$(awk -v id="$id" '$2 == "POSIX" && $4 == "WRITE" && $6 == id { print $5; exit }' /proc/locks)"
    if [ -n "$pid" ] && [[ "$(readlink "/proc/${pid}/exe" 2>/dev/null)" == */wineserver* ]]; then
      echo "$pid"
      return 0
    fi
  done
}

# Stops the server as "wineserver -k" does: SIGINT makes it end every Wine
# process of the prefix and exit; one that is still there after 10 s is killed.
stop_server() {
  local pid
  pid="$(server_pid)"
  [ -n "$pid" ] || return 0
  kill -INT "$pid" 2>/dev/null || return 0
  kill -CONT "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    [ -d "/proc/${pid}" ] || return 0
    sleep 0.1
  done
  say "wineserver ${pid} did not stop; killing it"
  kill -KILL "$pid" 2>/dev/null || true
}

session_open() {
  local pid
  [ -s "$session" ] || return 1
  pid="$(server_pid)"
  [ -n "$pid" ] && [ "$(cat "$session")" = "$pid" ]
}

# --- The prefix --------------------------------------------------------------
# Made once, under the exclusive lock, and marked ready only when complete; the
# server is left to exit by itself, which saves the registry.
make_prefix() {
  [ -f "$ready" ] && return 0
  local t0=$SECONDS log="${root}/${driver}-init.log"
  say "making the Wine prefix ${WINEPREFIX}"
  stop_server
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  {
    wine wineboot --init &&
      if [ "$driver" = null ]; then
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
      fi
  } >"$log" 2>&1 </dev/null 8>&- || {
    cat "$log" >&2
    die "wineboot failed"
  }
  timeout 60 wineserver -w 8>&- || stop_server
  touch "$ready"
  say "made the Wine prefix in $((SECONDS - t0)) s"
}

# Runs share the prefix under a shared lock; making the prefix, starting and
# stopping the server take it exclusively. Wine and its server get the lock's
# descriptor closed: a process that outlived this script would hold the lock.
exec 8>"${root}/${driver}.lock"

case "$action" in
  init)
    flock -x 8
    make_prefix
    exit 0
    ;;
  start)
    flock -x 8
    make_prefix
    session_open && exit 0
    # A persistent server (the last -p wins over the -p0 of Debian's wrapper),
    # and a first program, so that the Windows services start here rather than
    # in the first run.
    wineserver -p >/dev/null 2>&1 </dev/null 8>&-
    wine cmd /c exit 0 >/dev/null 2>&1 </dev/null 8>&- || true
    pid="$(server_pid)"
    [ -n "$pid" ] || die "the wineserver did not start"
    echo "$pid" >"$session"
    say "wineserver ${pid} runs for ${WINEPREFIX}"
    exit 0
    ;;
  stop)
    flock -x 8
    stop_server
    rm -f "$session"
    exit 0
    ;;
esac

if [ ! -f "$ready" ]; then
  flock -x 8
  make_prefix
fi
flock -s 8

child=""
finish() {
  local status=$?
  trap - EXIT INT TERM
  [ -z "$child" ] || kill "$child" 2>/dev/null || true
  # The last run out stops the server, unless a session keeps it.
  flock -u 8
  if ! session_open && flock -x -n 8; then
    stop_server
  fi
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Started in the background so that a signal to this script is handled at
# once; standard input is handed on explicitly, since a background command
# would otherwise read /dev/null.
exec 3<&0
run_program() {
  wine "$program" "$@" <&3 3<&- 8>&- &
  child=$!
  status=0
  wait "$child" || status=$?
  child=""
}

# A test program always writes before it can fail. Under Wine one rarely ends
# at once without a byte written and a failure status, a fault of the start in
# the emulator, not of the test; with KORVANE_WINE_RETRY_SILENT=1 (set for the
# test programs only) such a run is said and made once more. The output is
# then kept until the program ends.
if [ "${KORVANE_WINE_RETRY_SILENT:-0}" = 1 ]; then
  output="$(mktemp)"
  for attempt in 1 2; do
    run_program "$@" >"$output" 2>&1
    [ "$status" -ne 0 ] && [ ! -s "$output" ] && [ "$attempt" = 1 ] || break
    say "$(basename "$program") ended with status ${status} before writing anything; once more"
  done
  cat "$output"
  rm -f "$output"
  exit "$status"
fi
run_program "$@"
exit "$status"
