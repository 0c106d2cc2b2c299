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

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_name="ping bench"
runs="${PING_RUNS:-10}"
bench_build PING_SKIP_BUILD korvane
[ "$(id -u)" -eq 0 ] || bench_fail "needs root, for the agent's raw ICMP socket"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The stations: one ping test, or none. No AppLogger.xml: the agent runs
# without loggers, as a station does by default.
station "$work/ping" "$build_dir/korvane" BENCH bench '<Test Description="Boucle" type="50"><Pingip>127.0.0.1</Pingip><LimitYellow>3</LimitYellow><LimitRed>1</LimitRed></Test>'
station "$work/empty" "$build_dir/korvane" BENCH bench
once_env="-u DISPLAY"

# Both sides must really ping before their times mean anything.
sh -c "$(once "$work/ping")"
line="$(sed -n 2p "$work/ping/out/bench" | tr -d '\r')"
echo "ping bench: the agent's result line: $line"
[ "$line" = "&green COMMAND PING: BOUCLE: 4 LIMITS: Y[3] R[1]" ] ||
  bench_fail "the agent did not get 4 replies; no timing"
ping -c 4 -W 1 -i 0.002 -q 127.0.0.1 | grep -q " 4 received" ||
  bench_fail "ping did not get 4 replies; no timing"

csv="$work/ping.csv"
hyperfine --style basic --warmup 2 --runs "$runs" --export-csv "$csv" \
  -n "korvane --once: type 50" "$(once "$work/ping")" \
  -n "korvane --once: no test" "$(once "$work/empty")" \
  -n "ping -c 4 -W 1" "ping -c 4 -W 1 -q 127.0.0.1 >/dev/null" \
  -n "ping -c 4 -W 1 -i 0.002" "ping -c 4 -W 1 -i 0.002 -q 127.0.0.1 >/dev/null"

echo
echo "Ping of loopback, 4 echo requests, ${runs} runs each"
awk -F, 'NR > 1 { printf "%-26s %10.1f ms +/- %6.1f ms\n", $1, $2 * 1000, $3 * 1000 }' "$csv"
