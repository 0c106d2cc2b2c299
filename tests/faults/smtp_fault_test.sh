#!/usr/bin/env bash
# Result forwarding by e-mail to an SMTP server of this test alone (aiosmtpd)
# that is killed inside DATA, after the first line of the message, through the
# relay of fault_proxy.py: the tick ends at once with the level-5
# "ERROR SENDING EMAIL:" line naming the server, the status file is taken
# away all the same (no e-mail is sent twice) and no temporary file is left;
# with the server back, the next tick's e-mail arrives whole, the status file
# as its attachment; the log keeps every tick's lines, whole.
# Usage: smtp_fault_test.sh KORVANE_EXE
set -euo pipefail

exe="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../shell/scratch.sh"
. "$here/faults.sh"
peers="$here/../peers"
"$python" -c 'import aiosmtpd' 2>/dev/null || { echo "SKIP: aiosmtpd is not installed"; exit 77; }

# smtp_at DIR: an SMTP server of its own in DIR (smtp_port).
smtp_at() {
  env -u KORVANE_SMTP_PORT bash "$peers/smtp.sh" start "$1" >"$work/smtp.out" 2>&1 || fail "no SMTP server: $(cat "$work/smtp.out")"
  at_exit bash "$peers/smtp.sh" stop "$1"
  smtp_port="$(sed -n 's/^KORVANE_SMTP_PORT=//p' "$1/env")"
}
smtp_at "$work/smtp1"
start_proxy "$work/relay" "$smtp_port" c2s 'DATA\r\n[^\r\n]*\r\n' \
  bash "$here/signal_tree.sh" KILL "$work/smtp1/pid"

host=COURRIEL
st="$work/station"
fault_station "$st" "$exe" "$host" etat "$(files_test "$work")"
printf '<r><ResultFileViaEmail SMTPSERVER="127.0.0.1" SMTPPORT="%s"/><OutputFile name="etat">%s</OutputFile></r>' \
  "$proxy_port" "$(files_test "$work")" >"$st/$host.xml"
printf '[Delivery]\nResultMailFrom=korvane@%s.test\nResultMailTo=bb@example.test\n' "$host" >>"$st/korvane.ini"

tick "$st"
[ -e "$work/relay/fired" ] || fail "the relay never saw DATA"
[ "$tick_status" -eq 0 ] || fail "the tick ended with status $tick_status"
within "the tick whose SMTP server died inside DATA" 10000
killed_ms="$tick_ms"
error_line="$(tr -d '\r' <"$st/korvane.log" | grep -F '] ERROR SENDING EMAIL: ' || true)"
[ "$(wc -l <<<"$error_line")" -eq 1 ] || fail "not one e-mail error line: $error_line"
[[ "$error_line" =~ \[005\]\ ERROR\ SENDING\ EMAIL:\ Server:\ 127\.0\.0\.1\ Port:\ ${proxy_port}(.+)$ ]] ||
  fail "the e-mail error line: $error_line"
reason="${BASH_REMATCH[1]}"
[ "$reason" = "Connexion fermée par 127.0.0.1:$proxy_port" ] || fail "the e-mail error's reason: $reason"
[ -z "$(ls -A "$st/out")" ] || fail "the external directory keeps: $(ls -A "$st/out")"
[ -z "$(ls -A "$work/smtp1/maildir/new")" ] || fail "the killed server stored a message"

smtp_at "$work/smtp2"
echo "$smtp_port" >"$work/relay/target"
tick "$st"
[ "$tick_status" -eq 0 ] || fail "the tick with the server back ended with status $tick_status"
mails="$("$python" "$here/../fixtures/received_mail.py" "$work/smtp2/maildir" "Korvane: $host")"
[ "$(grep -c '^message$' <<<"$mails")" -eq 1 ] || fail "not one e-mail: $mails"
grep -q '^attachment etat ' <<<"$mails" || fail "the e-mail does not carry the status file: $mails"
[ -z "$(ls -A "$st/out")" ] || fail "the external directory keeps: $(ls -A "$st/out")"
whole_log "$st/korvane.log"
[ "$(grep -c 'Ouverture Korvane' "$st/korvane.log")" -eq 2 ] || fail "the log lost a tick's lines"
echo "PASS: killed inside DATA: $killed_ms ms, $reason"
