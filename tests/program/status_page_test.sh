#!/usr/bin/env bash
# The status page of the real agent (korvane --headless), on a loopback port:
# the page and its headers; the metrics read by promtool in the older text
# form and by the strict OpenMetrics parser of the Python client; the page
# opened by a headless chromium, whose screenshot is kept; hostile clients
# (a 1 MiB header, garbage, a NUL in the path, one byte a second, 50 idle
# connections) attacking until the next tick, which must come on time; the
# page answering afterwards, the agent asleep between ticks, and a prompt end. Then an address that is not a
# loopback one, and a port already taken: a level-5 line, and the agent runs
# without its page.
#   status_page_test.sh KORVANE ARTIFACTS_DIR
set -euo pipefail
exe="$1"
artifacts="$2"
here="$(dirname "${BASH_SOURCE[0]}")"
. "$here/../shell/scratch.sh"
. "$here/../shell/agent.sh"
mkdir -p "$artifacts"

free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
listening() { [ -n "$(ss -Hltn "sport = :$1")" ]; }
port="$(free_port)"
url="http://127.0.0.1:$port"

dir="$work/station"
mkdir -p "$dir/data"
printf 'x' >"$dir/data/a.log"
station "$dir" "$exe" POSTE1 'disque &amp; co' \
  "<Test Description=\"Fichiers &amp; journaux\" type=\"10\" PerfData=\"journaux.cnt\"><Path>$dir/data/*.log</Path></Test>"
file_logger "$dir"
printf '[StatusPage]\nListen=127.0.0.1:%s\n' "$port" >>"$dir/korvane.ini"
show_on_fail log "$dir/korvane.log"
show_on_fail stderr "$dir/stderr"

start_agent "$dir" --headless
first_tick "status page" "$dir/out/disque & co"
wait_for 10 grep -q "Page d'état sur $url/" "$dir/korvane.log" || fail "no start-up line of the page"
listening "$port" || fail "nothing listens on $port"
[ -z "$(ss -Hltn "sport = :$port" | grep -v '127.0.0.1:')" ] || fail "listening beyond 127.0.0.1"

# The page: HTML in UTF-8, no script allowed, the group and its lines escaped.
curl -sS -D "$work/page.head" -o "$work/page.html" "$url/" || fail "GET / failed"
grep -q '^HTTP/1.1 200 OK' "$work/page.head" || fail "GET /: $(head -1 "$work/page.head")"
grep -qi "^Content-Type: text/html; charset=utf-8" "$work/page.head" || fail "page type"
grep -qi "^Content-Security-Policy: default-src 'none';" "$work/page.head" || fail "no CSP"
grep -qi "^Connection: close" "$work/page.head" || fail "connection kept"
grep -qF '<td>disque &amp; co</td>' "$work/page.html" || fail "group not shown escaped"
grep -qF 'FICHIERS &amp; JOURNAUX' "$work/page.html" || fail "status line not shown"
grep -qF 'Dernière exécution' "$work/page.html" || fail "the page is not UTF-8"
[ "$(curl -sS -o /dev/null -w '%{http_code} %{size_download}' -I "$url/")" = "200 0" ] ||
  fail "HEAD / is not a bodiless 200"

# The metrics: OpenMetrics by default, read strictly; the older form on
# request, checked by promtool.
curl -sS -D "$work/om.head" -o "$work/metrics.om" "$url/metrics" || fail "GET /metrics failed"
grep -qi '^Content-Type: application/openmetrics-text; version=1.0.0; charset=utf-8' \
  "$work/om.head" || fail "metrics type: $(grep -i content-type "$work/om.head")"
/usr/bin/python3 - "$work/metrics.om" >"$work/om.parsed" 2>&1 <<'PY' || fail "OpenMetrics parser: $(cat "$work/om.parsed")"
import sys
from prometheus_client.openmetrics.parser import text_string_to_metric_families
samples = {}
for family in text_string_to_metric_families(open(sys.argv[1], encoding="utf-8").read()):
    for s in family.samples:
        samples[(s.name, tuple(sorted(s.labels.items())))] = s.value
assert samples[("korvane_ticks_total", ())] >= 1, samples
assert samples[("korvane_status_files_written_total", ())] >= 1, samples
perf = ("korvane_perf", (("entry", "journaux.cnt"), ("group", "disque & co")))
assert samples[perf] == 1, samples
print(len(samples), "samples")
PY
curl -sS -H 'Accept: text/plain' -D "$work/text.head" -o "$work/metrics.txt" "$url/metrics"
grep -qi '^Content-Type: text/plain; version=0.0.4; charset=utf-8' "$work/text.head" ||
  fail "text metrics type"
promtool check metrics <"$work/metrics.txt" >"$work/promtool.out" 2>&1 ||
  fail "promtool: $(cat "$work/promtool.out")"

# The page in a real browser, without a sandbox (the tests may run as root).
shot="$artifacts/status-page.png"
rm -f "$shot"
timeout 60 chromium --headless --no-sandbox --disable-gpu --disable-dev-shm-usage \
  --user-data-dir="$work/chromium" --window-size=1024,768 --screenshot="$shot" "$url/" \
  >"$work/chromium.out" 2>&1 || fail "chromium: $(tail -5 "$work/chromium.out")"
[ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
  fail "the screenshot is no PNG"
size="$(od -An -tu1 -j16 -N8 "$shot" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')"
[ "$size" = "1024x768" ] || fail "screenshot of $size"

# Attacks until the next tick, which must come 60 s after the first one (the
# agent ticks a minute after the end of the previous tick; each takes a few
# milliseconds here).
ticks() { grep -c 'FaireTest(Fichiers & journaux)' "$dir/korvane.log" || true; }
two_ticks() { [ "$(ticks)" -ge 2 ]; }
(
  wait_for 75 two_ticks || true
  touch "$work/ticked"
) &
/usr/bin/python3 "$here/status_page_hostile.py" "$port" "$work/ticked" >"$work/hostile.out" 2>&1 ||
  fail "hostile clients: $(tail -5 "$work/hostile.out")"
[ "$(ticks)" -ge 2 ] || fail "no second tick within 75 s"
stamps="$(grep 'FaireTest(Fichiers & journaux)' "$dir/korvane.log" | head -2 | cut -c1-23)"
gap="$(/usr/bin/python3 -c '
import sys, datetime
a, b = [datetime.datetime.strptime(l, "%Y-%m-%d %H:%M:%S.%f") for l in sys.argv[1].splitlines()]
print("%.1f" % (b - a).total_seconds())' "$stamps")"
awk -v g="$gap" 'BEGIN {exit !(g >= 59.5 && g <= 61.5)}' || fail "the second tick came after $gap s"
kill -0 "$agent_pid" || fail "the agent died under the attacks"

# Afterwards the page answers again and counts both ticks.
curl -sS "$url/metrics" | grep -qx 'korvane_ticks_total 2' || fail "metrics after the attacks"

# Between ticks the agent sleeps, its page's thread too: over 2 s without a
# client, its threads together are scheduled at most twice (a server that
# looked for a stop request at some pace would be woken ten times).
switches() {
  cat /proc/"$agent_pid"/task/*/status | awk '/^(non)?voluntary_ctxt_switches:/ {n += $2} END {print n}'
}
quiet=""
for _ in 1 2 3; do
  before="$(switches)"
  sleep 2
  woken=$(($(switches) - before))
  [ "$woken" -le 2 ] && quiet=yes && break
done
[ -n "$quiet" ] || fail "the idle agent was woken $woken times in 2 s"
start=$(date +%s%N)
stop_agent "status page"
[ $((($(date +%s%N) - start) / 1000000)) -lt 2000 ] || fail "the agent took 2 s or more to end"

# Refused settings: a level-5 line, and the agent runs its tick without page.
for setting in "0.0.0.0:$port" "127.0.0.1:taken"; do
  other="$work/other"
  rm -rf "$other"
  station "$other" "$exe" POSTE1 groupe "$(files_test "$other")"
  file_logger "$other"
  if [ "$setting" = "127.0.0.1:taken" ]; then
    /usr/bin/python3 -c 'import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen()
time.sleep(30)' "$port" &
    holder=$!
    stop_at_exit "$holder"
    wait_for 5 listening "$port" || fail "the port holder did not start"
    setting="127.0.0.1:$port"
  fi
  printf '[StatusPage]\nListen=%s\n' "$setting" >>"$other/korvane.ini"
  (cd "$other" && KORVANE_REGISTRY_FILE="$work/none.reg" ./korvane --once) ||
    fail "$setting: korvane --once ended with status $?"
  [ -f "$other/out/groupe" ] || fail "$setting: no tick"
  grep -q "\[005\] Page d'état désactivée : " "$other/korvane.log" || fail "$setting: no refusal line"
done
echo "status page: $(cat "$work/hostile.out"), second tick after $gap s"
