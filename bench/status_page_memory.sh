#!/usr/bin/env bash
# Idle memory of the real agent with its status page on beside off:
# `korvane --headless` on two copies of one station (a files check), one with
# `[StatusPage] Listen=127.0.0.1:PORT`, the other without, started side by
# side RUNS times. Each pair is measured after the first tick and two idle
# seconds, then again after the page and the metrics were fetched ten times
# each (the server's thread has then allocated what answers need). Resident
# (RSS), proportional (PSS) and private sizes come from
# /proc/PID/smaps_rollup. Target: the page costs at most 0.5 MiB resident,
# worst pair after the fetches. Exits 1 when it is missed.
#   bash bench/status_page_memory.sh [RUNS]   (default 5; KORVANE_BUILD_DIR picks
#   the build, STATUS_PAGE_MEMORY_SKIP_BUILD=1 uses it as it is)
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_name=status_page_memory
runs="${1:-5}"
bench_build STATUS_PAGE_MEMORY_SKIP_BUILD korvane

work="$(mktemp -d)"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
. "$root/tests/shell/wait_for.sh"

# mem PID: "RSS PSS PRIVATE" in kB.
mem() {
  awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} /^Private_(Clean|Dirty):/ {v += $2}
       END {print r, p, v}' "/proc/$1/smaps_rollup"
}
free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
kib() { awk -v k="$1" 'BEGIN {printf "%.2f", k / 1024}'; }

printf '%-4s %-22s %9s %9s %9s   %9s %9s %9s\n' "run" "" "RSS MiB" "PSS MiB" "priv MiB" \
  "RSS MiB" "PSS MiB" "priv MiB"
printf '%-4s %-22s %29s   %29s\n' "" "" "after the first tick" "after 20 fetches"
worst=-999999
for run in $(seq 1 "$runs"); do
  port="$(free_port)"
  for side in off on; do
    dir="$work/$run-$side"
    station "$dir" "$build_dir/korvane" POSTE1 groupe "$(files_test "$dir")"
    [ "$side" = off ] || printf '[StatusPage]\nListen=127.0.0.1:%s\n' "$port" >>"$dir/korvane.ini"
  done
  (cd "$work/$run-off" && exec env -u DISPLAY KORVANE_REGISTRY_FILE="$work/none.reg" \
    ./korvane --headless) &
  off=$!
  (cd "$work/$run-on" && exec env -u DISPLAY KORVANE_REGISTRY_FILE="$work/none.reg" \
    ./korvane --headless) &
  on=$!
  pids+=("$off" "$on")
  for side in off on; do
    wait_for 20 test -f "$work/$run-$side/out/groupe" || bench_fail "run $run: no first tick ($side)"
  done
  sleep 2
  first_off="$(mem "$off")"
  first_on="$(mem "$on")"
  for _ in $(seq 1 10); do
    curl -sS -o /dev/null "http://127.0.0.1:$port/" || bench_fail "run $run: the page did not answer"
    curl -sS -o /dev/null "http://127.0.0.1:$port/metrics"
  done
  sleep 1
  second_off="$(mem "$off")"
  second_on="$(mem "$on")"
  kill -TERM "$off" "$on"
  wait "$off" "$on" || true
  pids=()
  for side in off on; do
    eval "read -r r1 p1 v1 <<<\"\$first_$side\""
    eval "read -r r2 p2 v2 <<<\"\$second_$side\""
    printf '%-4s %-22s %9s %9s %9s   %9s %9s %9s\n' "$run" "page $side" "$(kib "$r1")" \
      "$(kib "$p1")" "$(kib "$v1")" "$(kib "$r2")" "$(kib "$p2")" "$(kib "$v2")"
  done
  read -r r_off _ _ <<<"$second_off"
  read -r r_on _ _ <<<"$second_on"
  read -r r1_off _ _ <<<"$first_off"
  read -r r1_on _ _ <<<"$first_on"
  diff1=$((r1_on - r1_off))
  diff2=$((r_on - r_off))
  echo "     difference (on - off): $(kib "$diff1") MiB after the tick, $(kib "$diff2") MiB after the fetches"
  [ "$diff1" -le "$worst" ] || worst="$diff1"
  [ "$diff2" -le "$worst" ] || worst="$diff2"
done

echo
if [ "$worst" -le 512 ]; then
  echo "target met: the status page costs at most $(kib "$worst") MiB resident (at most 0.5)"
else
  echo "TARGET MISSED: the status page costs up to $(kib "$worst") MiB resident (at most 0.5)"
  exit 1
fi
