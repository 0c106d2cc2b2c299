#!/usr/bin/env bash
# Windows, under Wine on a private Xvfb display: korvane.exe in its window, in
# a scratch station directory (the executable, its window module, its settings
# file, a small check configuration and a logger configuration). Checked as a
# user would see it: the window by its caption and size, its minimised initial
# state, the window restored from its icon and a click on Go, and the window
# closed by its close box: the program ends with status 0 and Wine with it. A
# screenshot is kept under the artifacts directory.
# The display runs no window manager: x11_window_manager.py does what the test
# needs of one.
# Usage: window_win32_test.sh KORVANE_EXE VIEW_MODULE VERSION PREFIX_ROOT ARTIFACTS_DIR
set -euo pipefail

exe="$1"
module="$2"
version="$3"
prefix_root="$4"
artifacts="$5"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wine_run="${here}/../../scripts/wine-run.sh"
. "${here}/../shell/scratch.sh"
agent_exit_signal=TERM
show_on_fail log "$work/korvane.log" CP1252
show_on_fail stderr "$work/stderr"
. "${here}/../gui/window.sh"
. "${here}/../gui/xvfb.sh"
start_xvfb || fail "no free display for Xvfb"
stop_at_exit "$xvfb_pid"

# The prefix is made before the clock of the test starts: the first tick's
# timer (one minute) must not run out before Go is clicked.
bash "$wine_run" --display --prefix-root "$prefix_root" --init

# --- The station ----------------------------------------------------------------
win() { echo "Z:$1" | tr / '\\'; }
window_station "$work" "$(win "$work/out")" "$(win "$work/data")\\*.log"
cp "$exe" "$work/korvane.exe"
cp "$module" "$work/"
printf '<r/>' >"$work/all_clients.xml"

bash "$wine_run" --display --prefix-root "$prefix_root" "$work/korvane.exe" \
  </dev/null >/dev/null 2>"$work/stderr" &
agent_pid=$!

# --- The window -----------------------------------------------------------------
caption="Korvane Version ${version}"
find_window "$caption" 60

# The first tick ran during start-up: the status file is there.
wait_for 10 test -f "$work/out/guitest" || fail "the first tick published nothing"
opening="$(grep -a "Ouverture ${caption}" "$work/korvane.log" | head -n 1)" ||
  fail "no opening line in the log"
seconds() { date -d "${1%%.*}" +%s; }
opened_at="$(seconds "${opening%%: *}")"

# --- Go -------------------------------------------------------------------------
# Minimised, the window shows nothing and takes no clicks. As a window manager
# would, the display shows it as an icon, and the user restores it: then it
# draws its contents.
wm() { python3 "${here}/x11_window_manager.py" "$@"; }
wait_for 5 viewable || fail "the window is not viewable"
brightness() { import -window "$window_id" png:- | convert png:- -format '%[fx:mean]' info:; }
[ "$(brightness)" = 0 ] || fail "the minimised window shows contents (mean $(brightness))"
wm iconify "$window_id" || fail "the window could not be iconified"
sleep 0.5
wm restore "$window_id" || fail "the window could not be restored"
drawn() { awk -v m="$(brightness)" 'BEGIN { exit !(m > 0.2) }'; }
wait_for 10 drawn || fail "the restored window shows nothing (mean $(brightness))"
click_go "$work/korvane.log" "$work/out/guitest"
# The run is over: its progress bar full, its last status file in the list.
sleep 0.5
run_shown "$artifacts/korvane-after-run-win32.png"
# The timer's next tick comes a minute after the first: this run was Go's.
ran="$(go_runs "$work/korvane.log" | sed -n "$((runs_before + 1))p")"
[ "$(seconds "${ran%%: *}")" -lt $((opened_at + 55)) ] ||
  fail "the run at ${ran%%: *} may be the timer's, not Go's"

screenshot "$artifacts/korvane-window-win32.png"

# --- Close ----------------------------------------------------------------------
wm close "$window_id" || fail "the close message was not sent"
ended() { ! kill -0 "$agent_pid" 2>/dev/null; }
wait_for 30 ended || fail "the program did not end after its window was closed"
agent_ended korvane.exe
[ "$(last_logged "$work/korvane.log")" = "Fermeture Korvane" ] ||
  fail "the log does not end with the closing line"
# Nothing of Wine is left running for the prefix: no program, no wineserver.
prefix="$(cd "$prefix_root" && pwd)/x11"
left=""
for environ in /proc/[0-9]*/environ; do
  if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "WINEPREFIX=${prefix}"; then
    left="$left $(basename "$(dirname "$environ")")"
  fi
done
[ -z "$left" ] || fail "Wine processes of the prefix are left:$left"
echo "PASS"
