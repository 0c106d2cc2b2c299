# Sourced by the window tests of both systems (tests/gui/window_test.sh,
# tests/program/window_win32_test.sh), after tests/shell/scratch.sh: the
# station of the window tests and what a user does and sees of the window.

# window_station DIR OUT DATA: in DIR, the settings of the station GUITEST
# (CR LF lines) naming the external directory OUT, a file DIR/data/a.log, the
# check configuration (one type-10 test "Fichiers" counting DATA, published
# as guitest) and a file logger to korvane.log. OUT and DATA are written as the
# program under test spells paths.
window_station() {
  mkdir -p "$1/out" "$1/data"
  printf '[Config]\r\nhost=GUITEST\r\ndir=%s\r\n' "$2" >"$1/korvane.ini"
  printf 'x' >"$1/data/a.log"
  cat >"$1/GUITEST.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Korvane>
  <OutputFile name="guitest">
    <Test Description="Fichiers" type="10"><Path>$3</Path></Test>
  </OutputFile>
</Korvane>
XML
  cat >"$1/AppLogger.xml" <<'XML'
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
}

# find_window CAPTION SECONDS: waits up to SECONDS for the window captioned
# CAPTION and sets window_id. The window is about 569x234 and asks to start
# minimised.
find_window() {
  local caption="$1" line size width height
  window_line() { xwininfo -root -tree | grep -F "\"${caption}\":" | head -n 1; }
  has_window() { [ -n "$(window_line)" ]; }
  wait_for "$2" has_window || fail "no window captioned \"${caption}\""
  line="$(window_line)"
  window_id="$(awk '{print $1}' <<<"$line")"
  size="$(grep -oE '[0-9]+x[0-9]+\+' <<<"$line" | head -n 1 | tr -d '+')"
  width="${size%x*}"
  height="${size#*x}"
  echo "window ${window_id}: ${width}x${height}"
  [ "$width" -ge 560 ] && [ "$width" -le 580 ] && [ "$height" -ge 225 ] && [ "$height" -le 245 ] ||
    fail "window is ${width}x${height}, expected about 569x234"
  xprop -id "$window_id" WM_HINTS | grep -q "Initial state is Iconic State" ||
    fail "the window does not ask to start minimised: $(xprop -id "$window_id" WM_HINTS)"
}

# viewable: the window of window_id is mapped and can be seen.
viewable() { xwininfo -id "$window_id" | grep -q "Map State: IsViewable"; }

# go_runs LOG: the log lines of the runs of the test "Fichiers".
go_runs() { grep -a "FaireTest(Fichiers)" "$1" || true; }

# click_go LOG STATUS_FILE: right after the first tick, a click on Go runs
# the report again (runs_before: the runs logged before it), which finds every
# test too recent and publishes nothing.
click_go() {
  local log="$1" status_file="$2"
  runs_before="$(go_runs "$log" | wc -l)"
  rm -f "$status_file"
  # The Go button sits at the top left of the Monitoring tab.
  xdotool mousemove --window "$window_id" 38 47 click 1
  more_runs() { [ "$(go_runs "$log" | wc -l)" -gt "$runs_before" ]; }
  wait_for 10 more_runs || fail "the Go click ran no report"
  grep -aq -- "--Dernier test trop r" "$log" || fail "the Go run did not recall the last results"
  [ ! -e "$status_file" ] || fail "the Go run right after a tick published a status file"
}

# screenshot FILE: the whole display, kept as FILE.
# run_shown FILE: a screenshot of the window alone into FILE, then the check
# that the last run shows in it: the progress bar full and the result list
# holding the last status file's lines.
run_shown() {
  mkdir -p "$(dirname "$1")"
  import -window "$window_id" "$1"
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/run_shown.py" "$1" ||
    fail "after the run the window does not show it (see $1)"
}

screenshot() {
  mkdir -p "$(dirname "$1")"
  import -window root "$1"
  [ -s "$1" ] || fail "no screenshot"
  echo "screenshot: $1"
}
