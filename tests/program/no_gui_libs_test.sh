#!/usr/bin/env bash
# The agent without a window never maps the window toolkit: --once and
# --headless load neither the window module nor FLTK nor any X11 library, even
# when a display is there; a window module that is missing or unusable, with a
# display, leaves a clear message and the agent running without a window.
# Usage: no_gui_libs_test.sh KORVANE_EXE VIEW_MODULE
set -euo pipefail

exe="$1"
module="$2"
here="$(dirname "${BASH_SOURCE[0]}")"
. "$here/../shell/scratch.sh"
. "$here/../shell/agent.sh"
. "$here/../gui/xvfb.sh"
start_xvfb || fail "no free display for Xvfb"
stop_at_exit "$xvfb_pid"
live_display="$DISPLAY"
# A display that names no server at all.
dead_display=""
for n in $(seq 300 400); do
  [ -e "/tmp/.X11-unix/X${n}" ] || [ -e "/tmp/.X${n}-lock" ] || { dead_display=":$n" && break; }
done
[ -n "$dead_display" ] || fail "no unused display number"

# What the window brings: the module, FLTK, the X11 client libraries.
gui_libs='(^|[/=])(korvane_view|libfltk[^/]*|libX[^/]*|libxcb[^/]*)\.so'

# nogui_station DIR MODULE: a station of one file test that logs to korvane.log,
# with the module as given (a path to copy, "missing" or "garbage").
nogui_station() {
  station "$1" "$exe" NOGUI nogui "$(files_test "$1")"
  file_logger "$1"
  case "$2" in
    missing) ;;
    garbage) printf 'not a library\n' >"$1/korvane_view.so" ;;
    *) cp "$2" "$1/korvane_view.so" ;;
  esac
}

# --once ends at once: the dynamic loader's own record lists every library it
# loaded, those opened at run time included.
dir="$work/once"
nogui_station "$dir" "$module"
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
  nogui_station "$dir" "$mod"
  agent_env=("DISPLAY=$display")
  start_agent "$dir" $flag
  first_tick "$name" "$dir/out/nogui"
  maps="$(grep -oE "$gui_libs" "/proc/$agent_pid/maps" | sort -u || true)"
  case "$mapped" in
    no) [ -z "$maps" ] || fail "$name: the agent maps $(echo $maps)" ;;
    yes) grep -q libfltk <<<"$maps" || fail "$name: the window's libraries are not mapped" ;;
  esac
  stop_agent "$name: the agent"
  if [ "$said" = none ]; then
    ! grep -q "Fenêtre" "$dir/stderr" || fail "$name: unexpected message: $(cat "$dir/stderr")"
  else
    grep -qF "$said" "$dir/stderr" || fail "$name: no clear message: $(cat "$dir/stderr")"
    grep -qF "[005] Fenêtre indisponible" "$dir/korvane.log" || fail "$name: no level-5 log line"
  fi
  grep -q "Fermeture Korvane" "$dir/korvane.log" || fail "$name: no closing line"
done
echo "PASS"
