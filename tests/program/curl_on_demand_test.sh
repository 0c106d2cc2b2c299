#!/usr/bin/env bash
# The HTTP and SMTP client library (libcurl) is not mapped by an idle
# --headless agent whose station uses neither the configuration service nor
# the forwarding of status files: after its first tick of file checks the
# agent holds no mapping of it. Prints the agent's resident size.
# Usage: curl_on_demand_test.sh KORVANE_EXE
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

dir="$work/station"
mkdir -p "$dir/out" "$dir/data"
cp "$exe" "$dir/korvane"
printf '[Config]\nhost=IDLE\ndir=%s\n' "$dir/out" >"$dir/korvane.ini"
printf 'x' >"$dir/data/a.log"
printf '<r/>' >"$dir/all_clients.xml"
printf '<r><OutputFile name="idle"><Test Description="F" type="10"><Path>%s</Path></Test></OutputFile></r>' \
  "$dir/data/*.log" >"$dir/IDLE.xml"

(cd "$dir" && KORVANE_REGISTRY_FILE="$work/none.reg" exec ./korvane --headless 2>"$dir/stderr") &
agent_pid=$!
wait_for 30 test -f "$dir/out/idle" || fail "the first tick published nothing: $(cat "$dir/stderr")"
maps="$(grep -oE 'libcurl[^/ ]*' "/proc/$agent_pid/maps" | sort -u || true)"
echo "idle: $(grep VmRSS "/proc/$agent_pid/status" | tr -s ' \t' ' ')"
[ -z "$maps" ] || fail "the idle agent maps $maps"
kill -TERM "$agent_pid"
status=0
wait "$agent_pid" || status=$?
agent_pid=""
[ "$status" -eq 0 ] || fail "the agent ended with status $status"
echo "PASS"
