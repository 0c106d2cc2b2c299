#!/usr/bin/env bash
# Firebird 3 on 127.0.0.1 for the database checks' integration tests.
#   firebird.sh start DIR   sets the SYSDBA password of the tests, starts the
#                           server, creates the test databases, writes DIR/pid
#                           and DIR/env
#   firebird.sh stop DIR    stops it by the process id in DIR/pid
#
# The installed server (Debian's firebird.conf: port 3050, loopback only) runs
# in the foreground as user firebird. Before it starts, the security database
# is opened directly (embedded, as user firebird) to give SYSDBA the tests'
# password and to remove the user KORVANE, so that the agent's repair of a
# refused login meets a server where its user does not exist yet.
#
# Databases under DIR/db (owned by firebird, as the server requires):
#   test.fdb  role ROLE_ADMINISTRATEUR; table CLIENTS (ID, NOM) with the rows
#             (1, 'a ') and (2, 'b'); table VIDE without rows; user LECTEUR
#             holds the role; table VALEURS, one row with a column of each
#             type (dates, numbers, texts in three character sets, blobs);
#             procedures DOUBLE_DE (X) returning R = 2X and T, SANS_SORTIE
#             without outputs
#   shut.fdb  shut down (gfix -shut full), for the offline-database message
set -euo pipefail

action="${1:?usage: firebird.sh start|stop DIR}"
dir="$(realpath -m "${2:?usage: firebird.sh start|stop DIR}")"
port=3050
sysdba_password="${KORVANE_FB_SYSDBA_PASSWORD:-Sysdba7pwd}"
reader_password="Lecteur7pw"
security_db=/var/lib/firebird/3.0/system/security3.fdb

as_firebird() { setpriv --reuid firebird --regid firebird --init-groups "$@"; }

. "$(dirname "${BASH_SOURCE[0]}")/../shell/stop_by_pid.sh"
stop() { stop_by_pid "$dir" 100; }

start() {
  [ -x /usr/sbin/firebird ] && command -v isql-fb >/dev/null && command -v gfix >/dev/null || {
    echo "firebird is not installed (scripts/packages.txt: firebird3.0-server, firebird3.0-utils)" >&2
    exit 1
  }
  if ss -Hltn "sport = :$port" | grep -q .; then
    echo "port $port is already in use" >&2
    exit 1
  fi
  mkdir -p "$dir/db"
  rm -f "$dir/db/"*.fdb  # a start in a directory that was not emptied
  chmod 755 "$dir"
  chown firebird:firebird "$dir/db"

  # The server holds the security database exclusively while it runs, so the
  # accounts are set before it starts.
  cat >"$dir/security.sql" <<EOF
CREATE OR ALTER USER SYSDBA PASSWORD '$sysdba_password' USING PLUGIN Srp;
CREATE OR ALTER USER KORVANE PASSWORD 'Removed000' USING PLUGIN Srp;
DROP USER KORVANE USING PLUGIN Srp;
CREATE OR ALTER USER LECTEUR PASSWORD '$reader_password' USING PLUGIN Srp;
COMMIT;
EOF
  chmod 644 "$dir/security.sql"
  (cd /tmp && as_firebird isql-fb -q -user SYSDBA -i "$dir/security.sql" "$security_db")

  # setpriv runs the server in its own process, so $! is the server's pid.
  setpriv --reuid firebird --regid firebird --init-groups /usr/sbin/firebird &
  echo $! >"$dir/pid"
  local ready=0
  for _ in $(seq 1 100); do
    if ss -Hltn "sport = :$port" | grep -q .; then
      ready=1
      break
    fi
    kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
    sleep 0.1
  done
  if [ "$ready" -ne 1 ]; then
    echo "firebird did not start listening on port $port" >&2
    exit 1
  fi

  cat >"$dir/init.sql" <<EOF
CREATE DATABASE 'localhost:$dir/db/test.fdb' USER 'SYSDBA' PASSWORD '$sysdba_password'
  DEFAULT CHARACTER SET ISO8859_1;
CREATE ROLE ROLE_ADMINISTRATEUR;
CREATE TABLE CLIENTS (ID INTEGER, NOM VARCHAR(20));
CREATE TABLE VIDE (ID INTEGER);
INSERT INTO CLIENTS VALUES (1, 'a ');
INSERT INTO CLIENTS VALUES (2, 'b');
GRANT ALL ON CLIENTS TO ROLE ROLE_ADMINISTRATEUR;
GRANT ALL ON VIDE TO ROLE ROLE_ADMINISTRATEUR;
GRANT ROLE_ADMINISTRATEUR TO LECTEUR;
CREATE TABLE VALEURS (D DATE, TS TIMESTAMP, MINUIT TIMESTAMP, T TIME, DP DOUBLE PRECISION,
  F FLOAT, N NUMERIC(9,2), DE DECIMAL(18,4), NEG NUMERIC(5,2), I INTEGER, S SMALLINT,
  BI BIGINT, B BOOLEAN, C CHAR(4), V VARCHAR(10), U VARCHAR(10) CHARACTER SET UTF8,
  O VARCHAR(4) CHARACTER SET OCTETS, RIEN INTEGER, TB BLOB SUB_TYPE 1, BB BLOB SUB_TYPE 0);
INSERT INTO VALEURS VALUES ('2024-03-15', '2024-03-15 14:30:05.1234', '2024-03-15 00:00:00',
  '14:30:05.9', 1.5, 0.1, 4.50, 2.0000, -0.25, -7, 12, 9007199254740993, TRUE, 'ab',
  _UTF8 'été', _UTF8 'ü€', 'xy', NULL, _UTF8 'un texte é', x'41420043');
GRANT SELECT ON VALEURS TO ROLE ROLE_ADMINISTRATEUR;
SET TERM ^ ;
CREATE PROCEDURE DOUBLE_DE (X INTEGER) RETURNS (R INTEGER, T VARCHAR(10)) AS
BEGIN
  R = X * 2;
  T = 'fois deux';
END^
CREATE PROCEDURE SANS_SORTIE AS
BEGIN
END^
SET TERM ; ^
GRANT EXECUTE ON PROCEDURE DOUBLE_DE TO ROLE ROLE_ADMINISTRATEUR;
GRANT EXECUTE ON PROCEDURE SANS_SORTIE TO ROLE ROLE_ADMINISTRATEUR;
COMMIT;
CREATE DATABASE 'localhost:$dir/db/shut.fdb' USER 'SYSDBA' PASSWORD '$sysdba_password'
  DEFAULT CHARACTER SET ISO8859_1;
COMMIT;
EOF
  isql-fb -q -i "$dir/init.sql"
  gfix -shut full -force 0 -user SYSDBA -password "$sysdba_password" "localhost:$dir/db/shut.fdb"

  cat >"$dir/env" <<EOF
KORVANE_FB_HOST=localhost
KORVANE_FB_PORT=$port
KORVANE_FB_DATABASE=$dir/db/test.fdb
KORVANE_FB_SHUT_DATABASE=$dir/db/shut.fdb
KORVANE_FB_SYSDBA_PASSWORD=$sysdba_password
KORVANE_FB_READER_USER=LECTEUR
KORVANE_FB_READER_PASSWORD=$reader_password
EOF
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *)
    echo "usage: firebird.sh start|stop DIR" >&2
    exit 2
    ;;
esac
