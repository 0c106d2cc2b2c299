#!/usr/bin/env bash
# korvane --once on a station that names a configuration service of its own
# (the reference service, started here on a scratch directory) and forwards its
# status files by e-mail to the SMTP test peer and to that service:
# - the shared file comes down from the service (the placeholder is older) and
#   takes the service's date; the station's own file, which the service lacks,
#   goes up;
# - every status file reaches the SMTP server as the one attachment of its own
#   e-mail and the service under its time-stamped name, with the same bytes;
# - the external directory is empty afterwards.
# Skips (77) when the peers' settings are absent.
# Usage: delivery_peers_test.sh KORVANE_EXE
set -euo pipefail

exe="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

. "$here/../shell/peers.sh"
need_peer KORVANE_SOAP_SERVER KORVANE_SMTP_HOST KORVANE_SMTP_PORT KORVANE_SMTP_MAILDIR

# The first tick acts on synchronisation unless it falls in the first ten
# minutes of the day: run the whole test in a zone where it does not.
if [ "$(TZ=UTC0 date +%H%M)" -lt 0010 ]; then export TZ=TEST-1; else export TZ=UTC0; fi

. "$here/../shell/scratch.sh"
show_on_fail agent "$work/station/stderr"

hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }

# The service of this test alone.
svc="$work/service"
mkdir -p "$svc/files" "$svc/control"
"$KORVANE_SOAP_SERVER" "$svc" 0 >"$svc/service.log" 2>&1 </dev/null &
stop_at_exit $!
wait_for 20 test -s "$svc/port" || fail "the service did not start"
port="$(cat "$svc/port")"

host="PEERS$$"
dir="$work/station"
mkdir -p "$dir/out" "$dir/data"
cp "$exe" "$dir/korvane"
cat >"$dir/korvane.ini" <<EOF
[Config]
host=$host
dir=$dir/out
[Delivery]
ConfigServiceHost=127.0.0.1:$port
ResultMailFrom=korvane@$host.test
ResultMailTo=bb@example.test; ops@example.test
EOF
printf 'x' >"$dir/data/a.log"
test_element="<Test Description=\"F\" type=\"10\"><Path>$dir/data/*.log</Path></Test>"
printf '<r><ResultFileViaEmail SMTPSERVER="%s" SMTPPORT="%s"/><ResultFileViaWebService/><OutputFile name="commun">%s</OutputFile></r>\r\n' \
  "$KORVANE_SMTP_HOST" "$KORVANE_SMTP_PORT" "$test_element" >"$svc/files/all_clients.xml"
touch -d '2024-03-01 08:00:03' "$svc/files/all_clients.xml"
printf '<r><OutputFile name="poste">%s</OutputFile></r>\r\n' "$test_element" >"$dir/$host.xml"

status=0
(cd "$dir" && KORVANE_REGISTRY_FILE="$work/none.reg" timeout 120 ./korvane --once 2>"$dir/stderr") ||
  status=$?
[ "$status" -eq 0 ] || fail "korvane --once ended with status $status"

# Synchronisation: down for the shared file, up for the station's own.
cmp -s "$svc/files/all_clients.xml" "$dir/all_clients.xml" ||
  fail "the shared file did not come down from the service"
[ "$(stat -c %Y "$dir/all_clients.xml")" -eq "$(date -d '2024-03-01 08:00:02' +%s)" ] ||
  fail "the shared file does not carry the service's date in two-second steps"
cmp -s "$dir/$host.xml" "$svc/files/$host.xml" || fail "the station's file did not go up"
[ "$(stat -c %Y "$dir/$host.xml")" -eq $(($(stat -c %Y "$svc/files/$host.xml") / 2 * 2)) ] ||
  fail "the station's file does not carry the date of the service's new copy"

# Forwarding: the external directory is empty, each file went both ways.
left="$(ls -A "$dir/out")"
[ -z "$left" ] || fail "status files left in the external directory: $left"
mails="$(/usr/bin/python3 "$here/../fixtures/received_mail.py" "$KORVANE_SMTP_MAILDIR" "Korvane: $host")"
[ "$(grep -c '^message$' <<<"$mails")" -eq 2 ] || fail "not two e-mails: $mails"
[ "$(grep -c '^attachment ' <<<"$mails")" -eq 2 ] || fail "not one attachment per e-mail: $mails"
grep -qx "envelope-from korvane@$host.test" <<<"$mails" || fail "wrong sender: $mails"
grep -qx "envelope-to bb@example.test, ops@example.test" <<<"$mails" || fail "wrong recipients: $mails"
grep -qx "body $(printf 'Result file' | od -An -v -tx1 | tr -d ' \n')" <<<"$mails" ||
  fail "wrong body: $mails"
for name in commun poste; do
  uploaded=("$svc"/results/[0-9]*_"${host}"_WSBB_."$name")
  [ "${#uploaded[@]}" -eq 1 ] && [ -f "${uploaded[0]}" ] ||
    fail "the service did not receive $name: $(ls "$svc/results" 2>&1)"
  [[ "$(basename "${uploaded[0]}")" =~ ^[0-9]{14}_${host}_WSBB_\.${name}$ ]] ||
    fail "upload name ${uploaded[0]}"
  grep -q "^${host}:green " "${uploaded[0]}" || fail "the uploaded $name is no status file"
  grep -qx "attachment $name $(hex "${uploaded[0]}")" <<<"$mails" ||
    fail "the e-mail of $name does not carry the bytes the service received"
done
echo "PASS"
