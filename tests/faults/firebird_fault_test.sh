#!/usr/bin/env bash
# The database checks against a Firebird server of this test alone (the
# installed server with a root, a port, a security database and a database of
# its own) that fails under a query:
# - stopped (TERM, as a service manager does) between the connection and the
#   query: the relay of fault_proxy.py holds the statement until the server is
#   gone; the check ends at once with its red error line, and the next check
#   of the tick, which finds no server, with the connection's;
# - killed (KILL) while it runs a slow query (a selectable procedure that loops
#   for 30 s), as soon as the server's monitoring tables show it running: the
#   check ends at once with its red error line;
# after each, with the server back, the next tick measures again; the status
# file of every tick is whole, the log keeps every tick's lines.
# Needs root (a server of its own); skips (77) otherwise.
# Usage: firebird_fault_test.sh KORVANE_EXE
set -euo pipefail

exe="$1"
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to start a Firebird server of its own"; exit 77; }
[ -x /usr/sbin/firebird ] && command -v isql-fb >/dev/null || {
  echo "SKIP: the Firebird server is not installed"
  exit 77
}

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../shell/scratch.sh"
. "$here/faults.sh"

# The installed server's root, in the architecture's library folder.
installed="$(dirname "$(ls -d /usr/lib/*/firebird/3.0/plugins | head -n 1)")"
password=Faute7pwd
fb="$work/firebird"
mkdir -p "$fb/db" "$fb/lock" "$fb/tmp" "$fb/intl"
# The installed server's files, but its settings, its security database and
# its lock files of its own. The modules of character sets are copied: the
# server does not take them through a link.
for f in lib plugins UDF firebird.msg plugins.conf; do ln -s "$installed/$f" "$fb/$f"; done
cp "$installed/intl/libfbintl.so" /etc/firebird/3.0/fbintl.conf "$fb/intl/"
echo "security.db = $fb/security3.fdb" >"$fb/databases.conf"
fb_env=(FIREBIRD="$fb" FIREBIRD_LOCK="$fb/lock" FIREBIRD_TMP="$fb/tmp")
settings() {
  # WireCrypt off: the relay reads the statement as it goes by.
  printf '%s\n' "RemoteServicePort = $1" "RemoteBindAddress = 127.0.0.1" \
    "SecurityDatabase = $fb/security3.fdb" "WireCrypt = Disabled" "UdfAccess = None" \
    >"$fb/firebird.conf"
}
settings "$(free_port)"
printf "CREATE DATABASE '%s'; CREATE USER SYSDBA PASSWORD '%s' USING PLUGIN Srp; COMMIT;\n" \
  "$fb/security3.fdb" "$password" >"$fb/security.sql"
(cd "$fb" && env "${fb_env[@]}" isql-fb -q -user SYSDBA -i "$fb/security.sql") >"$work/isql.out" 2>&1 ||
  fail "no security database: $(cat "$work/isql.out")"

# firebird_start [PORT]: the server on PORT or a free port (fb_port), out of this shell's
# jobs (it may ignore TERM, which the scratch directory's end would wait on),
# killed at exit.
firebird_start() {
  fb_port="${1:-$(free_port)}"
  settings "$fb_port"
  (cd "$fb" && exec env "${fb_env[@]}" /usr/sbin/firebird >>"$fb/server.log" 2>&1 </dev/null) &
  echo $! >"$fb/pid"
  disown
  at_exit bash "$here/signal_tree.sh" KILL "$fb/pid"
  wait_for 20 bash -c "ss -Hltn 'sport = :$fb_port' | grep -q ." ||
    fail "the Firebird server did not start: $(cat "$fb/server.log")"
}
firebird_start
sql() { isql-fb -q -user SYSDBA -password "$password" "127.0.0.1/$fb_port:$fb/db/t.fdb" "$@"; }
cat >"$fb/init.sql" <<EOF
CREATE DATABASE '127.0.0.1/$fb_port:$fb/db/t.fdb' USER 'SYSDBA' PASSWORD '$password'
  DEFAULT CHARACTER SET ISO8859_1;
CREATE ROLE ROLE_ADMINISTRATEUR;
SET TERM ^ ;
CREATE PROCEDURE LENT (S INTEGER) RETURNS (N INTEGER) AS
DECLARE T TIMESTAMP;
BEGIN
  T = DATEADD(S SECOND TO CAST('NOW' AS TIMESTAMP));
  N = 0;
  WHILE (CAST('NOW' AS TIMESTAMP) < T) DO N = N + 1;
  SUSPEND;
END^
SET TERM ; ^
COMMIT;
EOF
isql-fb -q -i "$fb/init.sql" >"$work/isql.out" 2>&1 || fail "no database: $(cat "$work/isql.out")"

# The server holds an attachment for seconds after TERM: the stop gives it 2 s
# before KILL, as a service manager would give it its stop time-out.
start_proxy "$work/relay" "$fb_port" c2s 'ENTRE_CONNEXION_ET_REQUETE' \
  bash "$here/signal_tree.sh" TERM "$fb/pid" 20
# Through the relay for the check it stops; straight to the server for the
# others, which then find no server at all.
printf 'DatabaseName=127.0.0.1/%s:%s\n' "$proxy_port" "$fb/db/t.fdb" >"$work/relay.ini"
printf 'DatabaseName=127.0.0.1/%s:%s\n' "$fb_port" "$fb/db/t.fdb" >"$work/direct.ini"
db_test() {
  printf '<Test Description="%s" type="40"><DatabaseINI>%s</DatabaseINI><DBUser>SYSDBA</DBUser><SQL>%s</SQL><LimitYellow>100</LimitYellow><LimitRed>200</LimitRed></Test>' \
    "$1" "$work/$2.ini" "$3"
}
host=BASES
st="$work/station"
agent_env=(KORVANE_DATABASE_USER_PASSWORD="$password")
# checks SECONDS: the station's checks, the slow one looping SECONDS.
checks() {
  printf '<r><OutputFile name="bases">%s%s</OutputFile></r>' \
    "$(db_test Entre relay 'SELECT 7 AS ENTRE_CONNEXION_ET_REQUETE FROM RDB$DATABASE')" \
    "$(db_test Lente direct "SELECT 0 * N + 3 FROM LENT($1)")" >"$st/$host.xml"
}
fault_station "$st" "$exe" "$host" bases
checks 0
sep=$'\r'"-----------------------------"$'\r'
green() { [ "$(status_lines "$st/out/bases")" = "&green COMMAND SQL: ENTRE: 7 LIMITS: Y[100] R[200]
&green COMMAND SQL: LENTE: 3 LIMITS: Y[100] R[200]" ] || fail "$1: $(status_lines "$st/out/bases")"; }

# Stopped between the connection and the query.
tick "$st"
[ -e "$work/relay/fired" ] || fail "the relay never saw the statement"
[ "$tick_status" -eq 0 ] || fail "the tick ended with status $tick_status"
within "the tick whose server stopped before its query" 10000
stopped_ms="$tick_ms"
whole_status "$st/out/bases" "$host"
refused="$(printf 'Unable to complete network request to host "127.0.0.1".\rFailed to establish a connection.')"
[ "$(iconv -f CP1252 -t UTF-8 "$st/out/bases" | sed -n '2,3p' | tr -d '\n')" = "&red Erreur commande: Entre -> EFirebirdError:Error reading data from the connection."$'\r'"&red Erreur commande: Lente -> Exception:L'adresse du serveur de base de données est erronée$sep$refused"$'\r' ] ||
  fail "the checks whose server stopped: $(sed -n '2,3p' "$st/out/bases" | cat -A)"
logged "$st/korvane.log" 005 "&red Erreur commande: Entre -> EFirebirdError:Error reading data from the connection."
logged "$st/korvane.log" 005 "Une erreur est survenue sur la connexion à la BD $work/direct.ini!"$'\r'"L'adresse du serveur de base de données est erronée$sep$refused"

# Back; then killed while the slow query runs, once the server's monitoring
# shows it (the watcher's own statement spells the name in two pieces).
firebird_start "$fb_port"
echo "$fb_port" >"$work/relay/target"
checks 30
watch() {
  local running
  for _ in $(seq 1 300); do
    running="$(echo "SELECT COUNT(*) FROM MON\$STATEMENTS WHERE MON\$STATE = 1 AND MON\$SQL_TEXT CONTAINING 'FROM ' || 'LENT(';" |
      sql 2>/dev/null | tr -d ' \n' | grep -o '[0-9]*$' || true)"
    if [ "${running:-0}" -ge 1 ]; then
      date +%s%N >"$work/killed-at"
      bash "$here/signal_tree.sh" KILL "$fb/pid"
      return 0
    fi
    sleep 0.1
  done
}
watch &
watcher=$!
tick "$st"
wait "$watcher" || true
[ -s "$work/killed-at" ] || fail "the slow query was never seen running"
within "the tick whose server was killed under a query" 20000
after_kill_ms=$((($(date +%s%N) - $(cat "$work/killed-at")) / 1000000))
killed_ms="$tick_ms"
whole_status "$st/out/bases" "$host"
[ "$(status_lines "$st/out/bases")" = "&green COMMAND SQL: ENTRE: 7 LIMITS: Y[100] R[200]
&red Erreur commande: Lente -> EFirebirdError:Error reading data from the connection." ] ||
  fail "the check whose server was killed: $(status_lines "$st/out/bases")"

# Back: every check measures again.
firebird_start "$fb_port"
echo "$fb_port" >"$work/relay/target"
checks 0
tick "$st"
[ "$tick_status" -eq 0 ] || fail "the tick with the server back ended with status $tick_status"
whole_status "$st/out/bases" "$host"
green "the tick with the server back"
whole_log "$st/korvane.log"
[ "$(grep -c 'Ouverture Korvane' "$st/korvane.log")" -eq 3 ] || fail "the log lost a tick's lines"
echo "PASS: stopped before the query: $stopped_ms ms; killed under the query: $killed_ms ms (the tick ended $after_kill_ms ms after the kill)"
