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
work="$(mktemp -d)"
agent_pid=""
xvfb_pid=""

cleanup() {
  [ -n "$agent_pid" ] && kill -TERM "$agent_pid" 2>/dev/null || true
  wait "$agent_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/korvane.log" ] &&
    iconv -f CP1252 -t UTF-8 "$work/korvane.log" | sed 's/^/  log: /' >&2
  [ -f "$work/stderr" ] && sed 's/^/  stderr: /' "$work/stderr" >&2
  exit 1
}

. "${here}/../shell/wait_for.sh"
. "${here}/../gui/xvfb.sh"
start_xvfb || fail "no free display for Xvfb"

# The prefix is made before the clock of the test starts: the first tick's
# timer (one minute) must not run out before Go is clicked.
bash "$wine_run" --display --prefix-root "$prefix_root" --init

# --- The station ----------------------------------------------------------------
win() { echo "Z:$1" | tr / '\\'; }
mkdir -p "$work/out" "$work/data"
cp "$exe" "$work/korvane.exe"
cp "$module" "$work/"
printf '[Config]\r\nhost=GUITEST\r\ndir=%s\r\n' "$(win "$work/out")" >"$work/korvane.ini"
printf 'x' >"$work/data/a.log"
printf '<r/>' >"$work/all_clients.xml"
cat >"$work/GUITEST.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Korvane>
  <OutputFile name="guitest">
    <Test Description="Fichiers" type="10"><Path>$(win "$work/data")\\*.log</Path></Test>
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

bash "$wine_run" --display --prefix-root "$prefix_root" "$work/korvane.exe" \
  </dev/null >/dev/null 2>"$work/stderr" &
agent_pid=$!

# --- The window -----------------------------------------------------------------
caption="Korvane Version ${version}"
find_window() { xwininfo -root -tree | grep -F "\"${caption}\":" | head -n 1; }
has_window() { [ -n "$(find_window)" ]; }
wait_for 60 has_window || fail "no window captioned \"${caption}\""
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
viewable() { xwininfo -id "$id" | grep -q "Map State: IsViewable"; }
wait_for 5 viewable || fail "the window is not viewable"
brightness() { import -window "$id" png:- | convert png:- -format '%[fx:mean]' info:; }
[ "$(brightness)" = 0 ] || fail "the minimised window shows contents (mean $(brightness))"
wm iconify "$id" || fail "the window could not be iconified"
sleep 0.5
wm restore "$id" || fail "the window could not be restored"
drawn() { awk -v m="$(brightness)" 'BEGIN { exit !(m > 0.2) }'; }
wait_for 10 drawn || fail "the restored window shows nothing (mean $(brightness))"
runs() { grep -a "FaireTest(Fichiers)" "$work/korvane.log" || true; }
before="$(runs | wc -l)"
rm -f "$work/out/guitest"
# The Go button sits at the top left of the Monitoring tab.
xdotool mousemove --window "$id" 38 47 click 1
more_runs() { [ "$(runs | wc -l)" -gt "$before" ]; }
wait_for 10 more_runs || fail "the Go click ran no report"
# The timer's next tick comes a minute after the first: this run was Go's.
ran="$(runs | sed -n "$((before + 1))p")"
[ "$(seconds "${ran%%: *}")" -lt $((opened_at + 55)) ] ||
  fail "the run at ${ran%%: *} may be the timer's, not Go's"
# Right after a tick every test is too recent: nothing new is published.
grep -aq -- "--Dernier test trop r" "$work/korvane.log" || fail "the Go run did not recall the last results"
[ ! -e "$work/out/guitest" ] || fail "the Go run right after a tick published a status file"

mkdir -p "$artifacts"
import -window root "$artifacts/korvane-window-win32.png"
[ -s "$artifacts/korvane-window-win32.png" ] || fail "no screenshot"
echo "screenshot: $artifacts/korvane-window-win32.png"

# --- Close ----------------------------------------------------------------------
wm close "$id" || fail "the close message was not sent"
ended() { ! kill -0 "$agent_pid" 2>/dev/null; }
wait_for 30 ended || fail "the program did not end after its window was closed"
status=0
wait "$agent_pid" || status=$?
agent_pid=""
[ "$status" -eq 0 ] || fail "korvane.exe ended with status ${status}"
[ "$(tail -n 1 "$work/korvane.log" | tr -d '\r' | sed 's/.*\] //')" = "Fermeture Korvane" ] ||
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
