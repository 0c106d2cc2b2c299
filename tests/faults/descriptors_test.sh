#!/usr/bin/env bash
# The limit on open descriptors reached in the middle of a tick: once the
# mailbox check has its connection (the greeting seen by the relay of
# fault_proxy.py, in front of the Dovecot test peer), the program may open no
# new descriptor. The tick ends without a crash (status 3: its status file
# could not be written), standard error says why, the status file already
# there stays as it was and no temporary file is left, the log ends in a whole
# line; the next tick, with descriptors to spare, writes both again.
# Skips (77) when the Dovecot peer's settings are absent, and for a program
# built with the sanitizers.
# Usage: descriptors_test.sh KORVANE_EXE
set -euo pipefail

exe="$1"
# The sanitizers' own checks open descriptors (a pipe for each probe of
# memory): without any left, they report faults of their own making.
if ldd "$exe" | grep -q -e libasan -e libubsan; then
  echo "SKIP: a program built with the sanitizers needs descriptors of its own"
  exit 77
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../shell/scratch.sh"
. "$here/faults.sh"
need_peer KORVANE_POP3_HOST KORVANE_POP3_PORT KORVANE_POP3_USER KORVANE_POP3_PASSWORD \
  KORVANE_POP3_MESSAGES
command -v prlimit >/dev/null || fail "prlimit is missing (util-linux)"

host=LIMITE
st="$work/station"
files="$(files_test "$work")"
fault_station "$st" "$exe" "$host" etat "$files"
tick "$st"
[ "$tick_status" -eq 0 ] || fail "the first tick ended with status $tick_status"
whole_status "$st/out/etat" "$host"
cp -p "$st/out/etat" "$work/etat.before"

start_proxy "$work/relay" "$KORVANE_POP3_PORT" s2c '^\+OK[^\r\n]*\r\n' \
  bash "$here/limit_descriptors.sh" "$st/korvane"
[ "$KORVANE_POP3_HOST" = 127.0.0.1 ] || fail "the relay serves 127.0.0.1 only"
printf '<r><OutputFile name="etat">%s<Test Description="Boite" type="30"><PopSvr>127.0.0.1:%s</PopSvr><PopUser>%s</PopUser><PopPass>%s</PopPass><LimitYellow>100</LimitYellow><LimitRed>200</LimitRed></Test></OutputFile></r>' \
  "$files" "$proxy_port" "$KORVANE_POP3_USER" "$KORVANE_POP3_PASSWORD" >"$st/$host.xml"
sleep 1 # a status file written again would carry another time
: >"$st/stderr"
tick "$st"
[ -e "$work/relay/fired" ] || fail "the relay never saw the greeting"
[ "$tick_status" -eq 3 ] || fail "the tick out of descriptors ended with status $tick_status"
within "the tick out of descriptors" 15000
[ "$(cat "$st/stderr")" = "korvane: logger: Impossible d'ouvrir le fichier $st/korvane.log: Too many open files" ] ||
  fail "standard error does not say why: $(cat "$st/stderr")"
cmp -s "$st/out/etat" "$work/etat.before" || fail "the status file changed: $(cat -A "$st/out/etat")"
[ ! -e "$st/out/etat.tmp" ] || fail "a temporary status file was left"
whole_log "$st/korvane.log"

: >"$st/stderr"
tick "$st"
[ "$tick_status" -eq 0 ] || fail "the tick with descriptors again ended with status $tick_status"
whole_status "$st/out/etat" "$host"
status_lines "$st/out/etat" | grep -qxF "&green TOTAL EMAIL COUNT: BOITE: $KORVANE_POP3_MESSAGES LIMITS: Y[100] R[200]" ||
  fail "the tick with descriptors again: $(status_lines "$st/out/etat")"
whole_log "$st/korvane.log"
[ "$(grep -c 'Ouverture Korvane' "$st/korvane.log")" -eq 3 ] || fail "the log lost a tick's lines"
[ ! -s "$st/stderr" ] || fail "the tick with descriptors again complained: $(cat "$st/stderr")"
echo "PASS"
