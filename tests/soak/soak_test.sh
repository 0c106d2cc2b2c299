#!/usr/bin/env bash
# The week of ticks (Soak_test.cpp) with an SMTP server and a configuration
# service of its own: a week of forwarding is thousands of e-mails and
# uploads, which the shared peers' directories, read by other tests, should
# not have to hold. The mailbox and the database are the shared peers'.
# Skips (77) when the peers' settings are absent.
# Usage: soak_test.sh TEST_SOAK
set -euo pipefail

program="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

. "$here/../shell/peers.sh"
need_peer KORVANE_SOAP_SERVER KORVANE_POP3_PORT KORVANE_FB_DATABASE

. "$here/../shell/scratch.sh"

# The SMTP server of this test alone, on a free port.
KORVANE_SMTP_PORT="" bash "$here/../peers/smtp.sh" start "$work/smtp" >/dev/null ||
  fail "the SMTP server did not start"
at_exit bash "$here/../peers/smtp.sh" stop "$work/smtp"
set -a
. "$work/smtp/env"
set +a

# The configuration service of this test alone.
svc="$work/service"
mkdir -p "$svc/files" "$svc/control"
"$KORVANE_SOAP_SERVER" "$svc" 0 >"$svc/service.log" 2>&1 </dev/null &
stop_at_exit $!
wait_for 20 test -s "$svc/port" || fail "the service did not start"
export KORVANE_SOAP_HOST="127.0.0.1:$(cat "$svc/port")" KORVANE_SOAP_DIR="$svc"

# The service's answers go straight to it.
unset http_proxy
"$program" --gtest_brief=0
