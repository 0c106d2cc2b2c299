#!/usr/bin/env bash
# An SMTP server (aiosmtpd) on 127.0.0.1 that stores every message it receives
# in a Maildir under DIR, for the result forwarding tests.
#   smtp.sh start DIR   starts it on a free port (or KORVANE_SMTP_PORT), waits
#                       until it listens, writes DIR/pid and DIR/env
#   smtp.sh stop DIR    stops it by the process id in DIR/pid
#
# Each message becomes one file under DIR/maildir/new: the message received
# after the DATA command as Python's email package writes it back (lines end
# in LF), with three headers added at the end of its header block: X-Peer,
# X-MailFrom (the envelope sender) and X-RcptTo (the envelope recipients,
# joined by ", "). The tests parse it with the same package. The server offers
# no authentication and no TLS.
set -euo pipefail

action="${1:?usage: smtp.sh start|stop DIR}"
dir="$(realpath -m "${2:?usage: smtp.sh start|stop DIR}")"
# Debian's Python, which sees Debian's python3-aiosmtpd (a python3 earlier on
# the PATH may be a separate build).
python=/usr/bin/python3

. "$(dirname "${BASH_SOURCE[0]}")/../shell/stop_by_pid.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../shell/peer_port.sh"
stop() { stop_by_pid "$dir"; }

start() {
  "$python" -c 'import aiosmtpd' 2>/dev/null || {
    echo "aiosmtpd is not installed (scripts/packages.txt: python3-aiosmtpd)" >&2
    exit 1
  }
  local port pid ready=0
  port="$(peer_port "${KORVANE_SMTP_PORT:-}")" || exit 1
  mkdir -p "$dir/maildir/new" "$dir/maildir/cur" "$dir/maildir/tmp"
  "$python" -m aiosmtpd -n -l "127.0.0.1:$port" -c aiosmtpd.handlers.Mailbox "$dir/maildir" \
    >>"$dir/smtp.log" 2>&1 </dev/null &
  pid=$!
  echo "$pid" >"$dir/pid"
  listens_as "$port" "$pid" && ready=1
  if [ "$ready" -ne 1 ]; then
    echo "the SMTP server did not start listening on port $port; its log follows" >&2
    cat "$dir/smtp.log" >&2 || true
    stop
    exit 1
  fi
  cat >"$dir/env" <<EOF
KORVANE_SMTP_HOST=127.0.0.1
KORVANE_SMTP_PORT=$port
KORVANE_SMTP_MAILDIR=$dir/maildir
EOF
  echo "the SMTP server listens on 127.0.0.1:$port (log: $dir/smtp.log)"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *)
    echo "usage: smtp.sh start|stop DIR" >&2
    exit 2
    ;;
esac
