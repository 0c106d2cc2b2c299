#!/usr/bin/env bash
# Dovecot as a POP3 server on 127.0.0.1, with a private configuration in DIR,
# for the mailbox check's integration tests.
#   dovecot.sh start DIR   starts it, waits until it listens, writes DIR/pid
#                          and DIR/env
#   dovecot.sh stop DIR    stops it by the process id in DIR/pid
#
# Three mailboxes (password "secret" for all): testuser holds 12 messages,
# empty none, wire 3 (kept for the test that reads the exchange back, so that
# no other test's session mixes with its own). Dovecot records every POP3
# session as it sees it (its rawlogs): before log-in under
# DIR/run/login/rawlogs (greeting, USER, PASS), after log-in under the user's
# DIR/mail/USER/rawlog (STAT, QUIT); the *.in files hold what the client sent,
# one file per connection, each line after a time stamp.
set -euo pipefail

action="${1:?usage: dovecot.sh start|stop DIR}"
dir="$(realpath -m "${2:?usage: dovecot.sh start|stop DIR}")"
port="${KORVANE_POP3_PORT:-11110}"
messages=12

. "$(dirname "${BASH_SOURCE[0]}")/../shell/stop_by_pid.sh"
stop() { stop_by_pid "$dir"; }

mailbox() {
  local user="$1" count="$2" home="$dir/mail/$1" i
  mkdir -p "$home/Maildir/new" "$home/Maildir/cur" "$home/Maildir/tmp" "$home/rawlog"
  for i in $(seq 1 "$count"); do
    printf 'From: sender@example.test\r\nTo: %s@example.test\r\nSubject: Message %d\r\n\r\nBody %d\r\n' \
      "$user" "$i" "$i" >"$home/Maildir/new/$((1700000000 + i)).M${i}P1.korvane"
  done
  chown -R nobody:nogroup "$home"
}

start() {
  [ -x /usr/sbin/dovecot ] || {
    echo "dovecot is not installed (scripts/packages.txt: dovecot-core, dovecot-pop3d)" >&2
    exit 1
  }
  if ss -Hltn "sport = :$port" | grep -q .; then
    echo "port $port is already in use" >&2
    exit 1
  fi
  mkdir -p "$dir/run" "$dir/state"
  chmod 755 "$dir"
  mailbox testuser "$messages"
  mailbox empty 0
  mailbox wire 3
  printf '%s:{PLAIN}secret\n' testuser empty wire >"$dir/passwd"

  cat >"$dir/dovecot.conf" <<EOF
protocols = pop3
listen = 127.0.0.1
base_dir = $dir/run
state_dir = $dir/state
log_path = $dir/dovecot.log
info_log_path = $dir/dovecot.log
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain login
mail_location = maildir:~/Maildir
rawlog_dir = %h/rawlog
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $dir/passwd
}
userdb {
  driver = static
  args = uid=nobody gid=nogroup home=$dir/mail/%u
}
service pop3-login {
  executable = pop3-login -R rawlogs
  inet_listener pop3 {
    address = 127.0.0.1
    port = $port
  }
}
service imap-login {
  inet_listener imap {
    port = 0
  }
  inet_listener imaps {
    port = 0
  }
}
service pop3 {
  inet_listener pop3s {
    port = 0
  }
}
# No penalty for 127.0.0.1 after a refused log-in (the wrong-password test),
# which would slow every later log-in of other tests by seconds.
service anvil {
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
EOF

  /usr/sbin/dovecot -c "$dir/dovecot.conf"
  local ready=0
  for _ in $(seq 1 100); do
    if [ -s "$dir/run/master.pid" ] && ss -Hltn "sport = :$port" | grep -q .; then
      ready=1
      break
    fi
    sleep 0.1
  done
  if [ "$ready" -ne 1 ]; then
    echo "dovecot did not start listening on port $port; its log follows" >&2
    cat "$dir/dovecot.log" >&2 || true
    exit 1
  fi
  cp "$dir/run/master.pid" "$dir/pid"
  # The login processes write their rawlogs here, as the login user.
  mkdir -p "$dir/run/login/rawlogs"
  chown dovenull "$dir/run/login/rawlogs"
  chmod 0700 "$dir/run/login/rawlogs"

  cat >"$dir/env" <<EOF
KORVANE_POP3_HOST=127.0.0.1
KORVANE_POP3_PORT=$port
KORVANE_POP3_USER=testuser
KORVANE_POP3_PASSWORD=secret
KORVANE_POP3_MESSAGES=$messages
KORVANE_POP3_EMPTY_USER=empty
KORVANE_POP3_WIRE_USER=wire
KORVANE_POP3_LOGIN_RAWLOG_DIR=$dir/run/login/rawlogs
KORVANE_POP3_MAIL_DIR=$dir/mail
EOF
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *)
    echo "usage: dovecot.sh start|stop DIR" >&2
    exit 2
    ;;
esac
