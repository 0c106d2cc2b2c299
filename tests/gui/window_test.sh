#!/usr/bin/env bash
# Starts the agent in its window on a private Xvfb display, in a scratch
# station directory (a copy of the executable and of its window module, its
# settings file, a small check configuration and a logger configuration),
# then checks what a user would:
# the window by its caption, its minimised initial state, its size, a click on
# Go, and closing it. A screenshot is kept under the artifacts directory.
# Usage: window_test.sh KORVANE_EXE VIEW_MODULE VERSION ARTIFACTS_DIR
set -euo pipefail

exe="$1"
module="$2"
version="$3"
artifacts="$4"
here="$(dirname "${BASH_SOURCE[0]}")"
. "$here/../shell/scratch.sh"
. "$here/../shell/agent.sh"
agent_exit_signal=TERM
show_on_fail log "$work/korvane.log"
. "$here/window.sh"

# --- A free display -----------------------------------------------------------
. "$here/xvfb.sh"
start_xvfb || fail "no free display for Xvfb"
stop_at_exit "$xvfb_pid"

# --- The station ----------------------------------------------------------------
window_station "$work" "$work/out" "$work/data/*.log"
cp "$exe" "$work/korvane"
cp "$module" "$work/"

start_agent "$work"

# --- The window -----------------------------------------------------------------
caption="Korvane Version ${version}"
find_window "$caption" 20
# Without a window manager the window is mapped at once: it can be used as is.
# The window is named before it is mapped: give the mapping a moment.
wait_for 5 viewable || fail "the window is not viewable"

# The first tick ran during start-up: the status file is there.
wait_for 10 test -f "$work/out/guitest" || fail "the first tick published nothing"
grep -q "Ouverture ${caption}" "$work/korvane.log" || fail "no opening line in the log"

# --- Go -------------------------------------------------------------------------
click_go "$work/korvane.log" "$work/out/guitest"
# The run is over: its progress bar full, its last status file in the list.
sleep 0.5
run_shown "$artifacts/korvane-after-run.png"

screenshot "$artifacts/korvane-window.png"
# The Configuration tab, for the record: its edits hold the settings read.
xdotool mousemove --window "$window_id" 140 12 click 1
sleep 0.3
import -window root "$artifacts/korvane-configuration.png"

# --- Stop -----------------------------------------------------------------------
stop_agent "the agent"
grep -q "Fermeture Korvane" "$work/korvane.log" || fail "no closing line in the log"
echo "PASS"
