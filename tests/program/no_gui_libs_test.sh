#!/usr/bin/env bash
# The agent without a window never maps the window toolkit: --once and
# --headless load neither the window module nor FLTK nor any X11 library, even
# when a display is there; a window module that is missing or unusable, with a
# display, leaves a clear message and the agent running without a window.
# Usage: no_gui_libs_test.sh KORVANE_EXE VIEW_MODULE
set -euo pipefail

exe="$1"
module="$2"
work="$(mktemp -d)"
agent_pid=""
cleanup() {
  [ -n "$agent_pid" ] && kill -KILL "$agent_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

here="$(dirname "${BASH_SOURCE[0]}")"
. "$here/../shell/wait_for.sh"
. "$here/../gui/xvfb.sh"
start_xvfb || fail "no free display for Xvfb"
live_display="$DISPLAY"
# A display that names no server at all.
dead_display=""
for n in $(seq 300 400); do
  [ -e "/tmp/.X11-unix/X${n}" ] || [ -e "/tmp/.X${n}-lock" ] || { dead_display=":$n" && break; }
done
[ -n "$dead_display" ] || fail "no unused display number"

# What the window brings: the module, FLTK, the X11 client libraries.
gui_libs='(^|[/=])(korvane_view|libfltk[^/]*|libX[^/]*|libxcb[^/]*)\.so'

# station DIR MODULE: the executable, the module as given (a path to copy,
# "missing" or "garbage"), settings, a check configuration, a log.
station() {
  mkdir -p "$1/out" "$1/data"
  cp "$exe" "$1/korvane"
  case "$2" in
    missing) ;;
    garbage) printf 'not a library\n' >"$1/korvane_view.so" ;;
    *) cp "$2" "$1/korvane_view.so" ;;
  esac
  printf '[Config]\nhost=NOGUI\ndir=%s\n' "$1/out" >"$1/korvane.ini"
  printf 'x' >"$1/data/a.log"
  # A real shared file: the placeholder a tick creates otherwise is no XML, and
  # --once would end with the status of a tick with errors.
  printf '<r/>' >"$1/all_clients.xml"
  printf '<r><OutputFile name="nogui"><Test Description="F" type="10"><Path>%s</Path></Test></OutputFile></r>' \
    "$1/data/*.log" >"$1/NOGUI.xml"
  cat >"$1/AppLogger.xml" <<'XML'
<Loggers Version="1.2"><AllStations><AllApplications>
<Logger class="TFileLogger" NiveauMax="255" LogSpecifique="0"><FileName>.\korvane.log</FileName></Logger>
</AllApplications></AllStations></Loggers>
XML
}

# --once ends at once: the dynamic loader's own record lists every library it
# loaded, those opened at run time included.
dir="$work/once"
station "$dir" "$module"
(cd "$dir" && DISPLAY="$live_display" LD_DEBUG=files LD_DEBUG_OUTPUT="$dir/ld" \
  KORVANE_REGISTRY_FILE="$work/none.reg" ./korvane --once) || fail "--once failed"
[ -f "$dir/out/nogui" ] || fail "--once published no status file"
loaded="$(cat "$dir"/ld.* | grep -oE 'file=[^ ]+' | sort -u)"
grep -q 'libstdc++' <<<"$loaded" || fail "--once: the loader's record lists nothing: $loaded"
! grep -qE "$gui_libs" <<<"$loaded" || fail "--once loaded: $(grep -E "$gui_libs" <<<"$loaded" | tr "\n" " ")"

# The background agent, after its first tick: what it maps, what it said, and
# a clean stop. Cases: name  flag  module  display  mapped(yes|no|any)  stderr
#   (stderr: "none" for nothing about the window, else a text it must hold).
# dead-display loads the module, so every symbol it needs binds against the
# executable, and then, finding no display, runs on without a window, silently.
cases=(
  "headless|--headless|$module|$live_display|no|none"
  "no-module||missing|$live_display|no|Fenêtre indisponible, l'agent continue sans fenêtre : "
  "bad-module||garbage|$live_display|no|korvane_view.so"
  "dead-display||$module|$dead_display|any|none"
  "window||$module|$live_display|yes|none"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name flag mod display mapped said <<<"$entry"
  dir="$work/$name"
  station "$dir" "$mod"
  (cd "$dir" && DISPLAY="$display" KORVANE_REGISTRY_FILE="$work/none.reg" exec ./korvane $flag \
    2>"$dir/stderr") &
  agent_pid=$!
  wait_for 20 test -f "$dir/out/nogui" || fail "$name: the first tick published nothing"
  maps="$(grep -oE "$gui_libs" "/proc/$agent_pid/maps" | sort -u || true)"
  case "$mapped" in
    no) [ -z "$maps" ] || fail "$name: the agent maps $(echo $maps)" ;;
    yes) grep -q libfltk <<<"$maps" || fail "$name: the window's libraries are not mapped" ;;
  esac
  kill -TERM "$agent_pid"
  status=0
  wait "$agent_pid" || status=$?
  agent_pid=""
  [ "$status" -eq 0 ] || fail "$name: the agent ended with status $status"
  if [ "$said" = none ]; then
    ! grep -q "Fenêtre" "$dir/stderr" || fail "$name: unexpected message: $(cat "$dir/stderr")"
  else
    grep -qF "$said" "$dir/stderr" || fail "$name: no clear message: $(cat "$dir/stderr")"
    grep -qF "[005] Fenêtre indisponible" "$dir/korvane.log" || fail "$name: no level-5 log line"
  fi
  grep -q "Fermeture Korvane" "$dir/korvane.log" || fail "$name: no closing line"
done
echo "PASS"
