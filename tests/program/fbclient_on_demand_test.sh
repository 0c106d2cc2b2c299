#!/usr/bin/env bash
# The Firebird client library is mapped only by an agent that has run a
# database test: an idle --headless agent with file checks alone never loads
# it; one whose configuration holds a database test has it mapped after its
# first tick (here a server address where nothing listens: the test's red
# line, the library loaded all the same). Prints the resident size of both.
# Usage: fbclient_on_demand_test.sh KORVANE_EXE
set -euo pipefail

exe="$1"
work="$(mktemp -d)"
agent_pid=""
cleanup() {
  [ -n "$agent_pid" ] && kill -KILL "$agent_pid" 2>/dev/null || true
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

# station DIR TESTS: the executable, settings, the check configuration with
# the given Test elements, a database settings file, a log.
station() {
  mkdir -p "$1/out" "$1/data"
  cp "$exe" "$1/korvane"
  printf '[Config]\nhost=FBLOAD\ndir=%s\n' "$1/out" >"$1/korvane.ini"
  printf 'x' >"$1/data/a.log"
  printf '<r/>' >"$1/all_clients.xml"
  printf '<r><OutputFile name="fbload">%s</OutputFile></r>' "$2" >"$1/FBLOAD.xml"
  printf 'DatabaseName=localhost/1:/nonexistent/base.fdb\r\n' >"$1/Database.ini"
  cat >"$1/AppLogger.xml" <<'XML'
<Loggers Version="1.2"><AllStations><AllApplications>
<Logger class="TFileLogger" NiveauMax="255" LogSpecifique="0"><FileName>.\korvane.log</FileName></Logger>
</AllApplications></AllStations></Loggers>
XML
}

files_test="<Test Description=\"F\" type=\"10\"><Path>$work/files/data/*.log</Path></Test>"
db_test='<Test Description="Base" type="40"><SQL>select 1 from rdb$database</SQL></Test>'

# name  tests  mapped(yes|no)
cases=(
  "files|$files_test|no"
  "database|$files_test$db_test|yes"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name tests mapped <<<"$entry"
  dir="$work/$name"
  station "$dir" "${tests//\$work\/files/$dir}"
  (cd "$dir" && KORVANE_REGISTRY_FILE="$work/none.reg" exec ./korvane --headless 2>"$dir/stderr") &
  agent_pid=$!
  wait_for 30 test -f "$dir/out/fbload" || fail "$name: the first tick published nothing"
  maps="$(grep -oE 'libfbclient[^/ ]*' "/proc/$agent_pid/maps" | sort -u || true)"
  rss="$(grep VmRSS "/proc/$agent_pid/status" | tr -s ' \t' ' ')"
  echo "$name: $rss"
  case "$mapped" in
    no) [ -z "$maps" ] || fail "$name: the agent maps $maps" ;;
    yes)
      [ -n "$maps" ] || fail "$name: the client library is not mapped"
      grep -qa "Erreur commande: Base -> " "$dir/out/fbload" ||
        fail "$name: no error line for the database test: $(cat "$dir/out/fbload")"
      ;;
  esac
  kill -TERM "$agent_pid"
  status=0
  wait "$agent_pid" || status=$?
  agent_pid=""
  [ "$status" -eq 0 ] || fail "$name: the agent ended with status $status"
done
echo "PASS"
