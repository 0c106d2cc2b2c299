#!/usr/bin/env bash
# signal_tree.sh SIGNAL PIDFILE [GRACE]: sends SIGNAL to the server whose
# process id PIDFILE holds and to the processes it started (found by their
# parent, never by name), as a service manager stopping the server's unit
# would. After TERM or KILL it waits until they have all ended (KILL after
# GRACE tenths of a second, 50 unless given; given up 5 s later), so that the
# fault is complete when it returns.
set -euo pipefail

signal="$1"
master="$(cat "$2")"
grace="${3:-50}"
pids="$master $(pgrep -P "$master" | tr '\n' ' ' || true)"
# shellcheck disable=SC2086
kill "-$signal" $pids 2>/dev/null || true
case "$signal" in
  TERM | KILL) ;;
  *) exit 0 ;;
esac
for i in $(seq 1 $((grace + 50))); do
  alive=""
  for pid in $pids; do kill -0 "$pid" 2>/dev/null && alive="$alive $pid"; done
  [ -z "$alive" ] && exit 0
  # shellcheck disable=SC2086
  [ "$i" -eq "$grace" ] && kill -KILL $alive 2>/dev/null
  sleep 0.1
done
exit 1
