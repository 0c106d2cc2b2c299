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
work="$(mktemp -d)"
agent_pid=""
xvfb_pid=""

cleanup() {
  [ -n "$agent_pid" ] && kill -TERM "$agent_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/korvane.log" ] && sed 's/^/  log: /' "$work/korvane.log" >&2
  exit 1
}

. "$(dirname "${BASH_SOURCE[0]}")/../shell/wait_for.sh"

# --- A free display -----------------------------------------------------------
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
start_xvfb || fail "no free display for Xvfb"

# --- The station ----------------------------------------------------------------
mkdir -p "$work/out" "$work/data"
cp "$exe" "$work/korvane"
cp "$module" "$work/"
printf '[Config]\r\nhost=GUITEST\r\ndir=%s\r\n' "$work/out" >"$work/korvane.ini"
printf 'x' >"$work/data/a.log"
cat >"$work/GUITEST.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Korvane>
  <OutputFile name="guitest">
    <Test Description="Fichiers" type="10"><Path>$work/data/*.log</Path></Test>
  </OutputFile>
</Korvane>
XML
cat >"$work/AppLogger.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Loggers Version="1.2">
  <AllStations>
    <AllApplications>
      <Logger class="TFileLogger" NiveauMax="255" LogSpecifique="0">
        <FileName>.\korvane.log</FileName>
      </Logger>
    </AllApplications>
  </AllStations>
</Loggers>
XML

(cd "$work" && KORVANE_REGISTRY_FILE="$work/none.reg" exec ./korvane) &
agent_pid=$!

# --- The window -----------------------------------------------------------------
caption="Korvane Version ${version}"
find_window() { xwininfo -root -tree | grep -F "\"${caption}\":" | head -n 1; }
has_window() { [ -n "$(find_window)" ]; }
wait_for 20 has_window || fail "no window captioned \"${caption}\""
line="$(find_window)"
id="$(awk '{print $1}' <<<"$line")"
size="$(grep -oE '[0-9]+x[0-9]+\+' <<<"$line" | head -n 1 | tr -d '+')"
width="${size%x*}"
height="${size#*x}"
echo "window ${id}: ${width}x${height}"
[ "$width" -ge 560 ] && [ "$width" -le 580 ] && [ "$height" -ge 225 ] && [ "$height" -le 245 ] ||
  fail "window is ${width}x${height}, expected about 569x234"

xprop -id "$id" WM_HINTS | grep -q "Initial state is Iconic State" ||
  fail "the window does not ask to start minimised: $(xprop -id "$id" WM_HINTS)"
# Without a window manager the window is mapped at once: it can be used as is.
# The window is named before it is mapped: give the mapping a moment.
viewable() { xwininfo -id "$id" | grep -q "Map State: IsViewable"; }
wait_for 5 viewable || fail "the window is not viewable"

# The first tick ran during start-up: the status file is there.
wait_for 10 test -f "$work/out/guitest" || fail "the first tick published nothing"
grep -q "Ouverture ${caption}" "$work/korvane.log" || fail "no opening line in the log"

# --- Go -------------------------------------------------------------------------
count_runs() { grep -c "FaireTest(Fichiers)" "$work/korvane.log" || true; }
before="$(count_runs)"
rm -f "$work/out/guitest"
# The Go button sits at the top left of the Monitoring tab.
xdotool mousemove --window "$id" 38 47 click 1
more_runs() { [ "$(count_runs)" -gt "$before" ]; }
wait_for 10 more_runs || fail "the Go click ran no report"
# Right after a tick every test is too recent: nothing new is published.
grep -q -- "--Dernier test trop r" "$work/korvane.log" || fail "the Go run did not recall the last results"
[ ! -e "$work/out/guitest" ] || fail "the Go run right after a tick published a status file"

mkdir -p "$artifacts"
import -window root "$artifacts/korvane-window.png"
[ -s "$artifacts/korvane-window.png" ] || fail "no screenshot"
echo "screenshot: $artifacts/korvane-window.png"
# The Configuration tab, for the record: its edits hold the settings read.
xdotool mousemove --window "$id" 140 12 click 1
sleep 0.3
import -window root "$artifacts/korvane-configuration.png"

# --- Stop -----------------------------------------------------------------------
kill -TERM "$agent_pid"
status=0
wait "$agent_pid" || status=$?
agent_pid=""
[ "$status" -eq 0 ] || fail "the agent ended with status ${status}"
grep -q "Fermeture Korvane" "$work/korvane.log" || fail "no closing line in the log"
echo "PASS"
