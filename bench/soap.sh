#!/usr/bin/env bash
# Configuration service benchmark: the real agent (korvane --once) on a station
# whose two configuration files, the shared all_clients.xml and its own, carry
# the same dates as the service's copies, so that the tick's synchronisation
# makes, per file, one isConfigFileAvailable and one
# GetConfigFileServerDateTimeDouble call and moves nothing: two pairs per tick.
# Timed side by side, in one hyperfine run, with one curl process posting the
# same four requests (the agent's own bytes, captured by the service) in the
# same order, one connection each as the agent makes them, and with the agent
# on a station without any service (start-up and one tick alone, its floor).
# The service is a private copy of the reference service
# (tests/peers/soapservice.sh) on a free port of 127.0.0.1, stopped at the end.
#   bash bench/soap.sh       (SOAP_BENCH_RUNS=20 runs each; KORVANE_BUILD_DIR
#                             picks the build, SOAP_BENCH_SKIP_BUILD=1 uses it
#                             as it is)
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_name="soap bench"
runs="${SOAP_BENCH_RUNS:-20}"
bench_build SOAP_BENCH_SKIP_BUILD korvane
for tool in hyperfine curl soapcpp2; do
  command -v "$tool" >/dev/null ||
    bench_fail "$tool is missing (scripts/packages.txt; bash scripts/install-deps.sh)"
done
[ -x "$build_dir/korvane" ] || bench_fail "no agent at $build_dir/korvane (bash scripts/build.sh korvane)"

# The synchronisation acts in a tick whose ten-minute slot of the day differs
# from the previous run's; before the first tick that is 00:00, so a --once
# tick between 00:00 and 00:09 makes no call. Agent and service run in a zone
# where it is about noon now, hours away from that slot whatever the run lasts.
utc_hour=$((10#$(date -u +%H)))
export TZ="BENCH$((utc_hour - 12))"

work="$(mktemp -d)"
service="$work/service"
cleanup() {
  bash "$root/tests/peers/soapservice.sh" stop "$service" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

bash "$root/tests/peers/soapservice.sh" start "$service" >"$work/service-start.log" 2>&1 || {
  echo "soap bench: the reference service did not start" >&2
  cat "$work/service-start.log" >&2
  exit 1
}
# shellcheck disable=SC1091
. "$service/env"

host=SOAPBENCH
# Both sides hold the same two files with the same date (an even second, the
# file system's date form): equal dates, nothing to move.
date='2024-03-01 08:00:02'
for name in all_clients.xml "$host.xml"; do
  printf '<r/>' >"$service/files/$name"
  touch -d "$date" "$service/files/$name"
done

# sync_station DIR SERVICEHOST: the executable, its settings (the service only
# when SERVICEHOST is given) and the two configuration files, dated as the
# service's.
sync_station() {
  mkdir -p "$1/out"
  cp "$build_dir/korvane" "$1/korvane"
  printf '[Config]\nhost=%s\ndir=%s\n' "$host" "$1/out" >"$1/korvane.ini"
  [ -z "$2" ] || printf '[Delivery]\nConfigServiceHost=%s\n' "$2" >>"$1/korvane.ini"
  for name in all_clients.xml "$host.xml"; do
    printf '<r/>' >"$1/$name"
    touch -d "$date" "$1/$name"
  done
}
sync_station "$work/sync" "$KORVANE_SOAP_HOST"
sync_station "$work/none" ""

# The agent's calls, in order: exactly the two pairs, one per file, nothing else.
sh -c "$(once "$work/sync")"
requests="$service/requests"
calls="$(cd "$requests" && printf '%s ' *)"
expected="0001-isConfigFileAvailable.http 0002-GetConfigFileServerDateTimeDouble.http 0003-isConfigFileAvailable.http 0004-GetConfigFileServerDateTimeDouble.http "
echo "soap bench: the agent's calls: $calls"
[ "$calls" = "$expected" ] || bench_fail "the agent did not make exactly the two pairs; no timing"
for n in 0001:all_clients.xml 0002:all_clients.xml 0003:"$host.xml" 0004:"$host.xml"; do
  grep -qF ">${n#*:}<" "$requests/${n%%:*}"-*.http ||
    bench_fail "request ${n%%:*} does not name ${n#*:}; no timing"
done
for name in all_clients.xml "$host.xml"; do
  [ "$(stat -c %Y "$work/sync/$name")" = "$(date -d "$date" +%s)" ] ||
    bench_fail "the station's $name changed its date; no timing"
done

# curl's requests: each of the agent's, header and body split at the blank
# line, posted with its SOAPAction, Content-Type, User-Agent and Connection; one curl
# process, the next request after the previous one's answer, as the agent.
header_value() { sed -n "s/^$2: \(.*\)\r\$/\1/Ip" "$1"; }
curl_cmd="curl -s -S"
first=1
for file in "$requests"/000[1-4]-*.http; do
  n="$(basename "$file" | cut -c1-4)"
  head="$work/curl-$n.head"
  body="$work/curl-$n.body"
  python3 - "$file" "$head" "$body" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
end = data.index(b"\r\n\r\n")
open(sys.argv[2], "wb").write(data[:end + 2])
open(sys.argv[3], "wb").write(data[end + 4:])
EOF
  [ "$first" = 1 ] || curl_cmd+=" --next"
  first=0
  curl_cmd+=" -o /dev/null --fail"
  curl_cmd+=" -H 'Content-Type: $(header_value "$head" Content-Type)'"
  curl_cmd+=" -H 'SOAPAction: $(header_value "$head" SOAPAction)'"
  curl_cmd+=" -A '$(header_value "$head" User-Agent)'"
  connection="$(header_value "$head" Connection)"
  [ -z "$connection" ] || curl_cmd+=" -H 'Connection: $connection'"
  curl_cmd+=" --data-binary '@$body' '$KORVANE_SOAP_URL'"
done

# curl must send what the agent sent, byte for byte, before its time means
# anything.
sh -c "$curl_cmd"
for n in 1 2 3 4; do
  agent="$(printf '%04d' "$n")"
  copy="$(printf '%04d' $((n + 4)))"
  cmp -s "$requests/$agent"-*.http "$requests/$copy"-*.http || {
    echo "soap bench: curl's request $copy differs from the agent's $agent; no timing" >&2
    diff <(cat -A "$requests/$agent"-*.http) <(cat -A "$requests/$copy"-*.http) >&2 || true
    exit 1
  }
done
echo "soap bench: curl sends the agent's four requests byte for byte"

csv="$work/soap.csv"
hyperfine --style basic --warmup 3 --runs "$runs" --export-csv "$csv" \
  -n "korvane --once: 2 pairs" "$(once "$work/sync")" \
  -n "curl: same 4 requests" "$curl_cmd" \
  -n "korvane --once: no service" "$(once "$work/none")"

# Every run of either side, warm-up included, made its four calls.
total="$(find "$requests" -name '*.http' | wc -l)"
expected_total=$((4 + 4 + 2 * 4 * (3 + runs)))
[ "$total" -eq "$expected_total" ] || bench_fail "the service received $total requests, not $expected_total"

echo
echo "Synchronisation check of two files against the reference service on ${KORVANE_SOAP_HOST}:"
echo "isConfigFileAvailable + GetConfigFileServerDateTimeDouble per file, ${runs} runs each"
awk -F, 'NR > 1 { mean[$1] = $2 * 1000; sd[$1] = $3 * 1000; order[++n] = $1 }
  END {
    for (i = 1; i <= n; i++)
      printf "%-28s %10.2f ms +/- %6.2f ms\n", order[i], mean[order[i]], sd[order[i]]
    a = mean["korvane --once: 2 pairs"]; b = mean["curl: same 4 requests"]
    f = mean["korvane --once: no service"]
    printf "%-28s %10.2f ms\n", "synchronisation alone", a - f
    printf "ratio korvane/curl: %.2f (agent above its floor vs curl: %.2f)\n", a / b, (a - f) / b
  }' "$csv"
