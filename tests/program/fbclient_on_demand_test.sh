#!/usr/bin/env bash
# The Firebird client library is mapped only by an agent that has run a
# database test: an idle --headless agent with file checks alone never loads
# it; one whose configuration holds a database test has it mapped after its
# first tick (here a server address where nothing listens: the test's red
# line, the library loaded all the same). Prints the resident size of both.
# Usage: fbclient_on_demand_test.sh KORVANE_EXE
set -euo pipefail

exe="$1"
here="$(dirname "${BASH_SOURCE[0]}")"
. "$here/../shell/scratch.sh"
. "$here/../shell/agent.sh"

db_test='<Test Description="Base" type="40"><SQL>select 1 from rdb$database</SQL></Test>'

# name  more tests  mapped(yes|no)
cases=(
  "files||no"
  "database|$db_test|yes"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name tests mapped <<<"$entry"
  dir="$work/$name"
  # The file test, the tests of the case, a database settings file, a log.
  station "$dir" "$exe" FBLOAD fbload "$(files_test "$dir")$tests"
  printf 'DatabaseName=localhost/1:/nonexistent/base.fdb\r\n' >"$dir/Database.ini"
  file_logger "$dir"
  start_agent "$dir" --headless
  first_tick "$name" "$dir/out/fbload" 30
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
  stop_agent "$name: the agent"
done
echo "PASS"
