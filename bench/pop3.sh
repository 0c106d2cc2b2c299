#!/usr/bin/env bash
# Mailbox-check benchmark: the real agent running one type-30 test against a
# real Dovecot (korvane --once on a station configured with that test alone),
# timed side by side with curl logging in to the same mailbox and asking STAT,
# in one hyperfine run. A third row, korvane --once on a station without any
# test, is the agent's own start-up and tick: the difference to the first row
# is what the check itself costs.
#   bash bench/pop3.sh           (POP3_BENCH_RUNS=20, POP3_BENCH_PORT=11120;
#                                 KORVANE_BUILD_DIR picks the build,
#                                 POP3_BENCH_SKIP_BUILD=1 uses it as it is)
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_name=pop3
runs="${POP3_BENCH_RUNS:-20}"
port="${POP3_BENCH_PORT:-11120}"
bench_build POP3_BENCH_SKIP_BUILD korvane

work="$(mktemp -d)"
chmod 755 "$work"  # Dovecot's processes (users dovenull, nobody) reach their files below it
cleanup() {
  bash "$root/tests/peers/dovecot.sh" stop "$work/dovecot" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# A Dovecot of its own, on a port apart from the test run's.
mkdir -p "$work/dovecot"
KORVANE_POP3_PORT="$port" bash "$root/tests/peers/dovecot.sh" start "$work/dovecot" \
  >"$work/dovecot.log" 2>&1 || {
  cat "$work/dovecot.log" >&2
  exit 1
}
# shellcheck disable=SC1091
. "$work/dovecot/env"

# The agent, its settings, an empty shared configuration and the station's own
# with the test in one output; the same without the test.
station "$work/mail" "$build_dir/korvane" POP3BENCH pop3 "<Test Description=\"Boite\" type=\"30\" runeach=\"1\"><PopSvr>${KORVANE_POP3_HOST}:${KORVANE_POP3_PORT}</PopSvr><PopUser>${KORVANE_POP3_USER}</PopUser><PopPass>${KORVANE_POP3_PASSWORD}</PopPass><LimitYellow>20</LimitYellow><LimitRed>50</LimitRed></Test>"
station "$work/none" "$build_dir/korvane" POP3BENCH pop3

curl_stat="curl -s -u '${KORVANE_POP3_USER}:${KORVANE_POP3_PASSWORD}' 'pop3://${KORVANE_POP3_HOST}:${KORVANE_POP3_PORT}/' -X STAT -I -D -"

# Both sides must count the same messages before their times mean anything.
sh -c "$(once "$work/mail")"
k_count="$(sed -n 's/^&[a-z]* TOTAL EMAIL COUNT: BOITE: \([0-9]*\) LIMITS.*/\1/p' "$work/mail/out/pop3")"
c_count="$(sh -c "$curl_stat" | tr -d '\r' | awk '/^\+OK [0-9]+ [0-9]+$/ {n = $2} END {print n}' || true)"
echo "pop3: messages korvane=${k_count:-none} curl=${c_count:-none}"
[ -n "$k_count" ] && [ "$k_count" = "$c_count" ] ||
  bench_fail "the counts differ; no timing ($(cat "$work/mail/out/pop3"))"

csv="$work/pop3.csv"
hyperfine --style basic --warmup 3 --runs "$runs" --export-csv "$csv" \
  -n korvane-type30 "$(once "$work/mail")" \
  -n curl-stat "$curl_stat" \
  -n korvane-no-test "$(once "$work/none")"

echo
echo "POP3 log-in and STAT against Dovecot on ${KORVANE_POP3_HOST}:${KORVANE_POP3_PORT}, ${runs} runs each"
awk -F, 'NR > 1 { mean[$1] = $2 * 1000; sd[$1] = $3 * 1000; order[++n] = $1 }
  END {
    printf "%-16s %10s %10s\n", "command", "mean ms", "+/- ms"
    for (i = 1; i <= n; i++) printf "%-16s %10.2f %10.2f\n", order[i], mean[order[i]], sd[order[i]]
    printf "%-16s %10.2f\n", "check alone", mean["korvane-type30"] - mean["korvane-no-test"]
  }' "$csv"
