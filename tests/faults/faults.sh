# shellcheck shell=bash
# Sourced by the fault tests, after tests/shell/scratch.sh: a station of
# tests/shell/station.sh logging every line to korvane.log, ticks of the real
# program (korvane --once) timed, the relay of fault_proxy.py, and the checks
# every fault test makes of what the agent left behind.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../shell/station.sh"
. "$here/../shell/peers.sh"
python=/usr/bin/python3

# free_port: a port of 127.0.0.1 that was free a moment ago.
free_port() {
  "$python" -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

# fault_station DIR EXE HOST OUTPUT TESTS: the station of station.sh with a
# file logger that keeps the lines of every tick (DoAppend), in
# DIR/korvane.log, shown when the test fails.
fault_station() {
  station "$@"
  printf '%s\n' '<Loggers Version="1.2"><AllStations><AllApplications>' \
    '<Logger class="TFileLogger" NiveauMax="255" LogSpecifique="0"><FileName>.\korvane.log</FileName><DoAppend>True</DoAppend></Logger>' \
    '</AllApplications></AllStations></Loggers>' >"$1/AppLogger.xml"
  show_on_fail log "$1/korvane.log"
  show_on_fail stderr "$1/stderr"
}

# start_proxy DIR TARGET_PORT DIRECTION PATTERN COMMAND...: fault_proxy.py on
# DIR (its port in proxy_port), relaying to TARGET_PORT.
start_proxy() {
  local dir="$1" target="$2"
  shift 2
  mkdir -p "$dir"
  echo "$target" >"$dir/target"
  "$python" "$here/fault_proxy.py" "$dir" "$@" >"$dir/proxy.log" 2>&1 </dev/null &
  stop_at_exit $!
  wait_for 20 test -s "$dir/port" || fail "the fault relay did not start"
  proxy_port="$(cat "$dir/port")"
}

# tick DIR [SECONDS]: one tick of the program in DIR (korvane --once, killed
# after SECONDS, 120 unless given); tick_status is its exit status, tick_ms
# the time it took in milliseconds.
tick() {
  local dir="$1" limit="${2:-120}" start
  start="$(date +%s%N)"
  tick_status=0
  (cd "$dir" && exec env ${agent_env[@]+"${agent_env[@]}"} KORVANE_REGISTRY_FILE="$work/none.reg" \
    timeout -s KILL "$limit" ./korvane --once 2>>"$dir/stderr") || tick_status=$?
  tick_ms=$((($(date +%s%N) - start) / 1000000))
  echo "tick of $dir: status $tick_status, $tick_ms ms"
}

# within WHAT MS: the last tick took at most MS milliseconds.
within() {
  [ "$tick_ms" -le "$2" ] || fail "$1 took $tick_ms ms, more than $2"
}

# logged LOG LEVEL TEXT: LOG (UTF-8, the system's code page) holds a line of LEVEL (three
# digits) whose message is exactly TEXT (UTF-8 here).
logged() {
  sed -e "s/\r$//" -e "s/^[^[]*\\[//" "$1" | grep -qxF -- "$2] $3" ||
    fail "no log line [$2] \"$3\""
}

# whole_log LOG: every line of LOG is a whole line of the logger's form (time,
# level, message, CR LF), the last one too.
whole_log() {
  local bad
  [ -s "$1" ] || fail "$1 is empty"
  [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' \n')" = 0d0a ] || fail "$1 ends inside a line"
  bad="$(tr -d '\r' <"$1" | grep -nvE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}: \[[0-9]{3}\] ' || true)"
  [ -z "$bad" ] || fail "$1 holds lines that are not whole: $bad"
}

# whole_status FILE HOST: FILE is a whole status file: its header, lines that
# end in CR LF, the separator, and the application line last.
whole_status() {
  [ -f "$1" ] || fail "no status file $1"
  head -n 1 "$1" | grep -qE "^$2:(green|yellow|red) [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}"$'\r'"\$" ||
    fail "$1 does not begin with a header: $(head -n 1 "$1" | cat -A)"
  [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' \n')" = 0d0a ] || fail "$1 ends inside a line"
  [ "$(grep -c $'\r$' "$1")" -eq "$(wc -l <"$1")" ] || fail "$1 holds a line without CR LF"
  tail -n 2 "$1" | head -n 1 | grep -qx -- $'---------------------------\r' ||
    fail "$1 lacks the separator before its last line"
  tail -n 1 "$1" | grep -q '^Application: ' || fail "$1 does not end with the application line"
}

# status_line FILE: the result lines of the status file FILE, as UTF-8
# without CR.
status_lines() { iconv -f CP1252 -t UTF-8 "$1" | tr -d '\r' | sed -n '2,/^-\{27\}$/p' | sed '$d'; }

# in_sync_slot: the zone of the test's ticks puts them where the first tick of
# a program synchronises its configuration (outside the first ten minutes of
# the day) and publishes a group whose tests did not run (outside the first
# 25-minute slot).
in_sync_slot() {
  if [ "$(TZ=UTC0 date +%H%M)" -lt 0030 ]; then export TZ=TEST-1; else export TZ=UTC0; fi
}

# start_service DIR: the reference configuration service of this test alone
# on DIR (files/, control/), listening on service_port.
start_service() {
  mkdir -p "$1/files" "$1/control"
  rm -f "$1/port"
  "$KORVANE_SOAP_SERVER" "$1" "${2:-0}" >>"$1/service.log" 2>&1 </dev/null &
  echo $! >"$1/pid"
  stop_at_exit "$(cat "$1/pid")"
  wait_for 20 test -s "$1/port" || fail "the configuration service did not start"
  service_port="$(cat "$1/port")"
}

# full DIR: fills the file system of DIR to its last byte.
full() {
  dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null || true
  dd if=/dev/zero of="$1/filler-tail" bs=1 2>/dev/null || true
  [ "$(df --output=avail -B1 "$1" | tail -n 1 | tr -d ' ')" -eq 0 ] || fail "$1 is not full"
}
