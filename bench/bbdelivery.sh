#!/usr/bin/env bash
# Direct delivery benchmark: what sending a status file to a real Big Brother
# compatible server (xymond, tests/peers/xymon.sh) costs the agent, beside the
# server's own command-line client sending the same messages, in one
# hyperfine run:
#   korvane-on     korvane --once on a station with N outputs (one files test
#                  with a performance entry each) and BBServer set: N status
#                  and N data messages;
#   korvane-off    the same station without BBServer;
#   xymon-client   the server's client started 2N times, sending the status
#                  and the data message of one of those files each time (what
#                  a station's client script does per file).
# Per file: (on - off) / N for the agent, the client's time / N.
#   bash bench/bbdelivery.sh     (BB_BENCH_RUNS=20, BB_BENCH_FILES=20;
#                                 KORVANE_BUILD_DIR picks the build,
#                                 BB_BENCH_SKIP_BUILD=1 uses it as it is)
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_name=bbdelivery
runs="${BB_BENCH_RUNS:-20}"
files="${BB_BENCH_FILES:-20}"
bench_build BB_BENCH_SKIP_BUILD korvane

work="$(mktemp -d)"
chmod 755 "$work"  # the server runs as user xymon, under this directory
cleanup() {
  bash "$root/tests/peers/xymon.sh" stop "$work/xymon" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/xymon"
bash "$root/tests/peers/xymon.sh" start "$work/xymon" >"$work/xymon.log" 2>&1 || {
  cat "$work/xymon.log" >&2
  exit 1
}
# shellcheck disable=SC1091
. "$work/xymon/env"

host=bench.station
outputs=""
for i in $(seq 1 "$files"); do
  outputs+="<OutputFile name=\"out$i\"><Test Description=\"F$i\" type=\"10\" PerfData=\"n$i.cnt\"><Path>$work/data/*.log</Path></Test></OutputFile>"
done
for side in on off; do
  station "$work/$side" "$build_dir/korvane" "$host" unused
  printf '<r>%s</r>' "$outputs" >"$work/$side/$host.xml"
done
mkdir -p "$work/data"
printf 'x' >"$work/data/a.log"
printf '[Delivery]\nBBServer=127.0.0.1:%s\n' "$KORVANE_XYMON_PORT" >>"$work/on/korvane.ini"

# One run of each side first: the agent's files must have reached the server,
# and give the messages the client sends.
sh -c "$(once "$work/on")"
sh -c "$(once "$work/off")"
got="$("$KORVANE_XYMON_CLIENT" "127.0.0.1:$KORVANE_XYMON_PORT" "xymondlog bench,station.out$files" | head -n 1)"
case "$got" in
  "$host|out$files|green|"*) ;;
  *) bench_fail "the agent's last status did not reach the server: ${got:-nothing}" ;;
esac
status_file="$work/on/out/out1"
{
  printf 'status bench,station.out1 '
  head -n 1 "$status_file" | sed "s/^$host://"
  tail -n +2 "$status_file" | sed '/^Application: /q'
} | tr -d '\r' >"$work/status.msg"
{
  echo "data bench,station.out1"
  sed -n '/^Application: /,$p' "$status_file" | tail -n +2
} | tr -d '\r' >"$work/data.msg"
client="'$KORVANE_XYMON_CLIENT' 127.0.0.1:$KORVANE_XYMON_PORT @"
client_loop="for i in \$(seq 1 $files); do $client <'$work/status.msg'; $client <'$work/data.msg'; done"

csv="$work/bbdelivery.csv"
hyperfine --style basic --warmup 3 --runs "$runs" --export-csv "$csv" \
  -n korvane-on "$(once "$work/on")" \
  -n korvane-off "$(once "$work/off")" \
  -n xymon-client "$client_loop"

echo
echo "Delivery of $files status files (status + data message each) to xymond on 127.0.0.1:$KORVANE_XYMON_PORT, $runs runs each"
awk -F, -v n="$files" 'NR > 1 { mean[$1] = $2 * 1000; sd[$1] = $3 * 1000; order[++k] = $1 }
  END {
    printf "%-22s %10s %10s\n", "command", "mean ms", "+/- ms"
    for (i = 1; i <= k; i++) printf "%-22s %10.2f %10.2f\n", order[i], mean[order[i]], sd[order[i]]
    printf "%-22s %10.3f\n", "agent per file", (mean["korvane-on"] - mean["korvane-off"]) / n
    printf "%-22s %10.3f\n", "client per file", mean["xymon-client"] / n
  }' "$csv"
