#!/usr/bin/env bash
# The agent's own diagnostics in the real program: what it says on standard
# error without any logger configured, and the executable's name in log file
# names after the executable was replaced on disk (an upgrade).
# Usage: logging_test.sh KORVANE_EXE
set -euo pipefail

exe="$1"
here="$(dirname "${BASH_SOURCE[0]}")"
. "$here/../shell/scratch.sh"
. "$here/../shell/agent.sh"

# logs_station DIR: its settings and check configurations; no AppLogger.xml
# and no window module. Its group holds a test, so that the first tick
# publishes it at any time of day (a group whose tests did not run waits for a
# new 25-minute slot of the day).
logs_station() { station "$1" "$exe" LOGS logs "$(files_test "$1")"; }

# start DIR DISPLAY ARGS...: the background agent in DIR (DISPLAY empty: none),
# its standard error kept.
start() {
  local dir="$1" display="$2"
  shift 2
  agent_env=(-u DISPLAY ${display:+DISPLAY="$display"})
  start_agent "$dir" "$@"
  first_tick "$dir" "$dir/out/logs"
}

# Without AppLogger.xml and without a window, errors (level 5 and below) go to
# standard error, and nothing less important does.
logs_station "$work/once"
printf '<r><OutputFile' >"$work/once/LOGS.xml"
status=0
(cd "$work/once" && env -u DISPLAY KORVANE_REGISTRY_FILE="$work/none.reg" ./korvane --once \
  2>"$work/once/stderr") || status=$?
[ "$status" -eq 3 ] || fail "--once with a malformed file ended with status $status, not 3"
[ "$(grep -c "^Erreur sur bGo.Click:" "$work/once/stderr")" -eq 1 ] ||
  fail "the failed run is not said once on standard error: $(cat "$work/once/stderr")"
! grep -q "Ouverture\|Fermeture" "$work/once/stderr" ||
  fail "messages of level 100 on standard error: $(cat "$work/once/stderr")"

# A display is named but the window module is missing: the agent runs on
# without a window and says why once, although that line is logged at level 5
# as well.
logs_station "$work/nowindow"
start "$work/nowindow" :97
stop_agent "the agent"
grep -q "^Fenêtre indisponible, l'agent continue sans fenêtre : " "$work/nowindow/stderr" ||
  fail "no message about the window: $(cat "$work/nowindow/stderr")"
[ "$(grep -c "Fenêtre indisponible" "$work/nowindow/stderr")" -eq 1 ] ||
  fail "the window message is doubled: $(cat "$work/nowindow/stderr")"

# The executable replaced while the agent runs: ?EXENAME? still gives its
# name. The memory logger expands its dated template again for its last block,
# at exit.
logs_station "$work/upgrade"
cat >"$work/upgrade/AppLogger.xml" <<'XML'
<Loggers Version="1.2"><AllStations><AllApplications>
<Logger class="TMemoryLogger" NiveauMax="255" LogSpecifique="0"><FileName>.\?EXENAME?_?DATE?.log</FileName></Logger>
</AllApplications></AllStations></Loggers>
XML
start "$work/upgrade" "" --headless
rm "$work/upgrade/korvane"
cp "$exe" "$work/upgrade/korvane"
stop_agent "the agent"
logs="$(cd "$work/upgrade" && ls -- *.log)"
grep -q "deleted" <<<"$logs" && fail "log files named after the replaced executable: $logs"
grep -q "Fermeture Korvane" "$work"/upgrade/korvane_*.log || fail "no last block in korvane_DATE.log: $logs"
# A file size limit (ulimit -f) is met by the log file: the write fails like
# one to a full disk, the logger says nothing more, and the agent lives on to
# end its tick and exit with its own status.
logs_station "$work/limit"
cat >"$work/limit/AppLogger.xml" <<'XML'
<Loggers Version="1.2"><AllStations><AllApplications>
<Logger class="TFileLogger" NiveauMax="255" LogSpecifique="0"><FileName>.\big.log</FileName><DoAppend>True</DoAppend></Logger>
</AllApplications></AllStations></Loggers>
XML
head -c 4096 /dev/zero | tr '\0' x >"$work/limit/big.log"
status=0
(cd "$work/limit" && ulimit -f 4 && env -u DISPLAY KORVANE_REGISTRY_FILE="$work/none.reg" \
  ./korvane --once 2>"$work/limit/stderr") || status=$?
[ "$status" -eq 0 ] || fail "--once with a full log file ended with status $status, not 0"
[ -f "$work/limit/out/logs" ] || fail "the tick with a full log file published nothing"
echo "PASS"
