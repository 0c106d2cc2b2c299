#!/usr/bin/env bash
# A Big Brother compatible server (Xymon's xymond) on 127.0.0.1 with a private
# configuration in DIR, for the direct delivery's integration tests.
#   xymon.sh start DIR   starts it on a free port (or KORVANE_XYMON_PORT),
#                        waits until it listens, writes DIR/pid and DIR/env
#   xymon.sh stop DIR    stops it (and its data worker) by their process ids
#
# The tests read a status back with the server's own client:
#   $KORVANE_XYMON_CLIENT 127.0.0.1:$KORVANE_XYMON_PORT "xymondlog HOST.TEST"
# Every data message the server receives is appended to $KORVANE_XYMON_DATA as
# the server's data channel hands it on: a line "@@data#SEQ/HOST|TIME|SENDER||
# HOST|TEST||", the message as received, then a line "@@".
#
# The port: with --listen=IP:PORT xymond binds every interface; with the
# address alone it binds that address and takes the port from XYMONDPORT of
# its environment file, which is how it stays on loopback here. XYMONHOME is
# DIR: the server keys its channels' shared memory on it, so this instance
# shares nothing with another xymond of the machine.
set -euo pipefail

action="${1:?usage: xymon.sh start|stop DIR}"
dir="$(realpath -m "${2:?usage: xymon.sh start|stop DIR}")"
server_bin=/usr/lib/xymon/server/bin
client=/usr/lib/xymon/client/bin/xymon

. "$(dirname "${BASH_SOURCE[0]}")/../shell/stop_by_pid.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../shell/peer_port.sh"
stop() {
  [ -d "$dir/channel" ] && stop_by_pid "$dir/channel"
  stop_by_pid "$dir"
}

start() {
  [ -x "$server_bin/xymond" ] && [ -x "$client" ] || {
    echo "xymond is not installed (scripts/packages.txt: xymon)" >&2
    exit 1
  }
  local port pid ready=0
  port="$(peer_port "${KORVANE_XYMON_PORT:-}")" || exit 1
  mkdir -p "$dir/tmp" "$dir/var" "$dir/etc" "$dir/channel"
  cat >"$dir/xymonserver.cfg" <<CFG
XYMONSERVERROOT="/usr/lib/xymon"
XYMONHOME="$dir"
XYMONDPORT="$port"
XYMONTMP="$dir/tmp"
XYMONVAR="$dir/var"
XYMONSERVERLOGS="$dir"
XYMONSERVERHOSTNAME="localhost"
CFG
  # No host is declared: the stations report as ghosts, which --ghosts=allow
  # accepts.
  printf '127.0.0.1 localhost #\n' >"$dir/hosts.cfg"
  # The data worker: appends what the data channel hands on.
  printf '#!/bin/sh\nexec cat >>"%s/data.txt"\n' "$dir" >"$dir/data-worker.sh"
  chmod 755 "$dir/data-worker.sh"
  : >"$dir/data.txt"
  chown -R xymon:xymon "$dir"
  setpriv --reuid xymon --regid xymon --init-groups test -w "$dir" || {
    echo "user xymon cannot reach $dir (a folder above it is closed to others)" >&2
    exit 1
  }

  setpriv --reuid xymon --regid xymon --init-groups "$server_bin/xymond" \
    --env="$dir/xymonserver.cfg" --listen=127.0.0.1 --hosts="$dir/hosts.cfg" --ghosts=allow \
    --pidfile="$dir/xymond.pid" --log="$dir/xymond.log" --checkpoint-file="$dir/var/checkpoint" \
    --admin-senders=127.0.0.1 >>"$dir/peer.log" 2>&1 </dev/null &
  pid=$!
  echo "$pid" >"$dir/pid"
  listens_as "$port" "$pid" && ready=1
  if [ "$ready" -ne 1 ] ||
    ss -Hltn "sport = :$port" | awk -v want="127.0.0.1:$port" '$4 != want { bad = 1 } END { exit !bad }'; then
    echo "xymond did not start listening on 127.0.0.1:$port alone; its log follows" >&2
    cat "$dir/xymond.log" >&2 || true
    stop
    exit 1
  fi
  setpriv --reuid xymon --regid xymon --init-groups "$server_bin/xymond_channel" \
    --env="$dir/xymonserver.cfg" --channel=data --log="$dir/channel.log" "$dir/data-worker.sh" \
    >>"$dir/peer.log" 2>&1 </dev/null &
  echo $! >"$dir/channel/pid"
  # The channel starts its worker with the first message: a probe shows the
  # whole path from the server to the file working.
  ready=0
  for _ in $(seq 1 100); do
    "$client" "127.0.0.1:$port" "data korvane-peer.probe
probe" >/dev/null 2>&1 || true
    if grep -q '^probe$' "$dir/data.txt"; then
      ready=1
      break
    fi
    sleep 0.1
  done
  if [ "$ready" -ne 1 ]; then
    echo "the data channel did not start; its log follows" >&2
    cat "$dir/channel.log" >&2 || true
    stop
    exit 1
  fi
  cat >"$dir/env" <<ENV
KORVANE_XYMON_PORT=$port
KORVANE_XYMON_CLIENT=$client
KORVANE_XYMON_DATA=$dir/data.txt
ENV
  echo "xymond listens on 127.0.0.1:$port (log: $dir/xymond.log)"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *)
    echo "usage: xymon.sh start|stop DIR" >&2
    exit 2
    ;;
esac
