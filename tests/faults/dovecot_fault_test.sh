#!/usr/bin/env bash
# The mailbox check against a Dovecot of this test alone that fails right
# after its greeting, through the relay of fault_proxy.py:
# - stopped (all its processes sent TERM, as a service manager does) after the
#   greeting: the tick ends at once with the red line of the server's last
#   words as the reply to USER, and the failed QUIT's level-5 line;
# - frozen (SIGSTOP) after the greeting: the tick ends after the 10 s a reply
#   is allowed, with the red line of the missing reply;
# after each, the next tick counts the messages again, and the status file and
# the log hold only whole lines, every tick's lines kept.
# Needs root (Dovecot's mailboxes belong to nobody); skips (77) otherwise.
# Usage: dovecot_fault_test.sh KORVANE_EXE
set -euo pipefail

exe="$1"
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to start a Dovecot of its own"; exit 77; }
[ -x /usr/sbin/dovecot ] || { echo "SKIP: dovecot is not installed"; exit 77; }

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../shell/scratch.sh"
. "$here/faults.sh"
peers="$here/../peers"
# Dovecot's own users read its password file under the scratch directory.
chmod 755 "$work"

# dovecot_at DIR: a Dovecot of its own in DIR on a free port (dovecot_port).
dovecot_at() {
  dovecot_port="$(free_port)"
  KORVANE_POP3_PORT="$dovecot_port" bash "$peers/dovecot.sh" start "$1" >"$work/dovecot.out" 2>&1 ||
    fail "Dovecot did not start: $(cat "$work/dovecot.out")"
  # A server that a failed test left frozen is thawed before it is stopped.
  at_exit bash "$here/signal_tree.sh" CONT "$1/pid"
  at_exit bash "$peers/dovecot.sh" stop "$1"
}

dovecot_at "$work/dovecot1"
start_proxy "$work/stop" "$dovecot_port" s2c '^\+OK[^\r\n]*\r\n' \
  bash "$here/signal_tree.sh" TERM "$work/dovecot1/pid"
stop_port="$proxy_port"

host=FAULTS
st="$work/station"
mail_test() {
  printf '<Test Description="Boite" type="30"><PopSvr>127.0.0.1:%s</PopSvr><PopUser>testuser</PopUser><PopPass>secret</PopPass><LimitYellow>20</LimitYellow><LimitRed>50</LimitRed></Test>' "$1"
}
fault_station "$st" "$exe" "$host" courrier "$(mail_test "$stop_port")"
green="&green TOTAL EMAIL COUNT: BOITE: 12 LIMITS: Y[20] R[50]"

# Stopped after the greeting.
tick "$st"
[ -e "$work/stop/fired" ] || fail "the relay never saw the greeting"
within "the tick with Dovecot stopped after its greeting" 15000
[ "$tick_status" -eq 0 ] || fail "the tick ended with status $tick_status"
whole_status "$st/out/courrier" "$host"
# Dovecot's login process says goodbye as it stops, and closes: that is the
# reply to USER, and the QUIT that follows fails.
[ "$(status_lines "$st/out/courrier")" = "&red TOTAL EMAIL COUNT: BOITE: ERROR DETECTED(EPOP3ERROR): RÉPONSE À USER : -ERR SHUTTING DOWN LIMITS: Y[20] R[50]" ] ||
  fail "the stopped server's line: $(status_lines "$st/out/courrier")"
logged "$st/korvane.log" 005 "Déconnexion POP a échouée"
stopped_ms="$tick_ms"

# Back (on another port, which the relay now reaches): the next tick counts.
dovecot_at "$work/dovecot2"
echo "$dovecot_port" >"$work/stop/target"
tick "$st"
[ "$tick_status" -eq 0 ] || fail "the tick after the restart ended with status $tick_status"
whole_status "$st/out/courrier" "$host"
[ "$(status_lines "$st/out/courrier")" = "$green" ] ||
  fail "the tick after the restart: $(status_lines "$st/out/courrier")"

# Frozen after the greeting: the reply bound ends the wait. A relay of its own,
# since the first has fired.
start_proxy "$work/freeze" "$dovecot_port" s2c '^\+OK[^\r\n]*\r\n' \
  bash "$here/signal_tree.sh" STOP "$work/dovecot2/pid"
freeze_port="$proxy_port"
printf '<r><OutputFile name="courrier">%s</OutputFile></r>' "$(mail_test "$freeze_port")" >"$st/$host.xml"
tick "$st"
[ -e "$work/freeze/fired" ] || fail "the relay never saw the greeting"
[ "$tick_ms" -ge 10000 ] || fail "the frozen server's tick ended after $tick_ms ms, before the reply bound"
within "the tick with Dovecot frozen after its greeting" 14000
whole_status "$st/out/courrier" "$host"
[ "$(status_lines "$st/out/courrier")" = "&red TOTAL EMAIL COUNT: BOITE: ERROR DETECTED(EREADTIMEOUT): PAS DE RÉPONSE DE 127.0.0.1:$freeze_port EN 10000 MS (EN ATTENTE : RÉPONSE À USER) LIMITS: Y[20] R[50]" ] ||
  fail "the frozen server's line: $(status_lines "$st/out/courrier")"
frozen_ms="$tick_ms"

bash "$here/signal_tree.sh" CONT "$work/dovecot2/pid"
tick "$st"
[ "$(status_lines "$st/out/courrier")" = "$green" ] ||
  fail "the tick after the thaw: $(status_lines "$st/out/courrier")"

# Every tick's lines, whole.
whole_log "$st/korvane.log"
[ "$(grep -c 'Ouverture Korvane' "$st/korvane.log")" -eq 4 ] || fail "the log lost a tick's lines"
[ "$(grep -c 'Fermeture Korvane' "$st/korvane.log")" -eq 4 ] || fail "the log lost a tick's lines"
echo "PASS: stopped after the greeting: $stopped_ms ms; frozen: $frozen_ms ms"
