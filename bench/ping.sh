#!/usr/bin/env bash
# Ping benchmark: the real agent (korvane --once) on a station whose only test
# is one type-50 ping of loopback, timed side by side with ping(8) sending the
# same 4 echo requests, in one hyperfine run. Beside them, the same agent on a
# station without any test (start-up and one tick alone), so that the ping's
# own share shows. ping waits a second between requests by default; it is
# also timed at the shortest interval a user may ask for (-i 0.002), as the
# agent sends each request as soon as the previous one is answered.
# Needs root (a raw ICMP socket for the agent; loopback only, nothing leaves
# the machine).
#   bash bench/ping.sh            (PING_RUNS=10 runs each; KORVANE_BUILD_DIR
#   picks the build, PING_SKIP_BUILD=1 uses it as it is)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KORVANE_BUILD_DIR:-${root}/build}"
export KORVANE_BUILD_DIR="$build_dir"
runs="${PING_RUNS:-10}"
if [ "${PING_SKIP_BUILD:-0}" != 1 ]; then
  bash "$root/scripts/install-deps.sh"
  bash "$root/scripts/build.sh" korvane
fi
[ "$(id -u)" -eq 0 ] || {
  echo "ping bench: needs root, for the agent's raw ICMP socket" >&2
  exit 1
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# station DIR TESTS: the executable, its settings, a check configuration of
# one OutputFile holding TESTS. No AppLogger.xml: the agent runs without
# loggers, as a station does by default.
station() {
  mkdir -p "$1/out"
  cp "$build_dir/korvane" "$1/"
  printf '[Config]\nhost=BENCH\ndir=%s\n' "$1/out" >"$1/korvane.ini"
  printf '<r/>' >"$1/all_clients.xml"
  printf '<r><OutputFile name="bench">%s</OutputFile></r>' "$2" >"$1/BENCH.xml"
}
station "$work/ping" '<Test Description="Boucle" type="50"><Pingip>127.0.0.1</Pingip><LimitYellow>3</LimitYellow><LimitRed>1</LimitRed></Test>'
station "$work/empty" ''

once() { echo "cd '$1' && env -u DISPLAY KORVANE_REGISTRY_FILE='$work/none.reg' ./korvane --once"; }

# Both sides must really ping before their times mean anything.
sh -c "$(once "$work/ping")"
line="$(sed -n 2p "$work/ping/out/bench" | tr -d '\r')"
echo "ping bench: the agent's result line: $line"
[ "$line" = "&green COMMAND PING: BOUCLE: 4 LIMITS: Y[3] R[1]" ] || {
  echo "ping bench: the agent did not get 4 replies; no timing" >&2
  exit 1
}
ping -c 4 -W 1 -i 0.002 -q 127.0.0.1 | grep -q " 4 received" || {
  echo "ping bench: ping did not get 4 replies; no timing" >&2
  exit 1
}

csv="$work/ping.csv"
hyperfine --style basic --warmup 2 --runs "$runs" --export-csv "$csv" \
  -n "korvane --once: type 50" "$(once "$work/ping")" \
  -n "korvane --once: no test" "$(once "$work/empty")" \
  -n "ping -c 4 -W 1" "ping -c 4 -W 1 -q 127.0.0.1 >/dev/null" \
  -n "ping -c 4 -W 1 -i 0.002" "ping -c 4 -W 1 -i 0.002 -q 127.0.0.1 >/dev/null"

echo
echo "Ping of loopback, 4 echo requests, ${runs} runs each"
awk -F, 'NR > 1 { printf "%-26s %10.1f ms +/- %6.1f ms\n", $1, $2 * 1000, $3 * 1000 }' "$csv"
