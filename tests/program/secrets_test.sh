#!/usr/bin/env bash
# No password of the settings shows anywhere the real program writes or shows
# it: its log file, its status files, its standard output and error, the
# process list, and the arguments and environment of the programs it starts.
# The station uses every password, and the logins fail where they can: a wrong
# mailbox password at the POP3 peer, database logins refused (the password of
# the environment, the line of a database settings file), the configuration
# service behind a proxy that holds a password and does not answer, and, in
# a second run without a window, both administrator passwords refused. The
# database passwords come from the environment, as a service gives them; the
# settings file holds other ones for the same keys, which must not show either.
# The search ignores the letter case: result lines are upper-cased.
# Skips (77) when the peers' settings are absent.
# Usage: secrets_test.sh KORVANE_EXE
set -euo pipefail

exe="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

. "$here/../shell/peers.sh"
need_peer KORVANE_POP3_HOST KORVANE_POP3_PORT KORVANE_POP3_USER KORVANE_POP3_PASSWORD \
  KORVANE_FB_DATABASE KORVANE_FB_SYSDBA_PASSWORD KORVANE_FB_READER_USER

. "$here/../shell/scratch.sh"
. "$here/../shell/agent.sh"

pop3_password="$KORVANE_POP3_PASSWORD"
sysdba_password="$KORVANE_FB_SYSDBA_PASSWORD"
# The peers' settings hold passwords, which a station's environment would not.
unset KORVANE_POP3_PASSWORD KORVANE_FB_SYSDBA_PASSWORD KORVANE_FB_READER_PASSWORD

secrets=("$pop3_password" Pop3Wr0ngx EnvUser7pw "$sysdba_password" EnvFall9p IniUser7pw
  IniAdmin7p IniFall9p IniLine7pw Pr0xyPw77 Wr0ngAdm7x)

# Ports of 127.0.0.1 on which nothing listens.
closed_port() {
  /usr/bin/python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

dir="$work/station"
database="localhost:$KORVANE_FB_DATABASE"
mail_test() {
  printf '<Test Description="%s" type="30" runeach="1"><PopSvr>%s:%s</PopSvr><PopUser>%s</PopUser><PopPass>%s</PopPass><LimitYellow>100</LimitYellow><LimitRed>200</LimitRed></Test>' \
    "$1" "$KORVANE_POP3_HOST" "$KORVANE_POP3_PORT" "$KORVANE_POP3_USER" "$2"
}
db_test() {
  printf '<Test Description="%s" type="%s" runeach="1"><DatabaseINI>%s</DatabaseINI><SQL>select 1 from rdb$database</SQL><DBUser>%s</DBUser><LimitYellow>10</LimitYellow><LimitRed>20</LimitRed></Test>' \
    "$1" "$2" "$3" "$KORVANE_FB_READER_USER"
}
station "$dir" "$exe" COFFRE courrier "$(mail_test Bon "$pop3_password")$(mail_test Refuse Pop3Wr0ngx)"
cat >"$dir/korvane.ini" <<EOF
[Config]
host=COFFRE
dir=$dir/out
webproxy=http://proxyuser:Pr0xyPw77@127.0.0.1:$(closed_port)
[Delivery]
ConfigServiceHost=127.0.0.1:$(closed_port)
[Database]
DatabaseUserPassword=IniUser7pw
DatabaseAdminPassword=IniAdmin7p
DatabaseAdminFallbackPassword=IniFall9p
EOF
printf 'DatabaseName=%s\r\n' "$database" >"$dir/plain.ini"
printf 'DatabaseName=%s\r\npassword=IniLine7pw\r\n' "$database" >"$dir/line.ini"
printf '<r><OutputFile name="courrier">%s%s</OutputFile><OutputFile name="base">%s%s%s</OutputFile></r>' \
  "$(mail_test Bon "$pop3_password")" "$(mail_test Refuse Pop3Wr0ngx)" \
  "$(db_test Lecteur 40 plain.ini)" "$(db_test Ligne 40 line.ini)" \
  "$(db_test Entete 47 "$dir/plain.ini")" >"$dir/COFFRE.xml"
file_logger "$dir"
show_on_fail log "$dir/korvane.log" CP1252

secret_env=(KORVANE_DATABASE_USER_PASSWORD=EnvUser7pw
  KORVANE_DATABASE_ADMIN_PASSWORD="$sysdba_password"
  KORVANE_DATABASE_ADMIN_FALLBACK_PASSWORD=EnvFall9p)

# One tick, every program it starts traced with its arguments and environment
# (in the sanitizer run, the leak check cannot work under strace).
status=0
(cd "$dir" && KORVANE_REGISTRY_FILE="$work/none.reg" env -u http_proxy "${secret_env[@]}" \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" strace -f -qq -v -s 65536 -e trace=execve -o "$work/trace" \
  ./korvane --once >"$work/once.out" 2>"$work/once.err") || status=$?
[ "$status" -eq 0 ] || fail "korvane --once ended with status $status: $(cat "$work/once.err")"
cp "$dir/out/courrier" "$work/once.courrier"
cp "$dir/out/base" "$work/once.base"

# What each path gave, so that the search below looks at real failures.
grep -q '^&red TOTAL EMAIL COUNT: REFUSE: ERROR DETECTED(' "$work/once.courrier" ||
  fail "no refused mailbox login: $(cat "$work/once.courrier")"
grep -q '^&green TOTAL EMAIL COUNT: BON: ' "$work/once.courrier" ||
  fail "the mailbox test failed: $(cat "$work/once.courrier")"
grep -q 'Erreur commande: Lecteur -> ' "$work/once.base" || fail "the login as the reader did not fail"
grep -q 'Erreur commande: Ligne -> ' "$work/once.base" || fail "the file's password was not refused"
grep -q '^&green FB GSTAT INFO: ENTETE:' "$work/once.base" || fail "no header report: $(cat "$work/once.base")"
grep -q 'VerificationFichierConfig(ESOAPHTTPException)' "$dir/korvane.log" ||
  fail "the service was not called through the proxy"
# The programs the tick started: every execve but the agent's own.
agent="$(head -n 1 "$work/trace" | cut -d' ' -f1)"
grep -v "^$agent " "$work/trace" | grep 'execve(' >"$work/children" || true
grep -q 'fbstat' "$work/children" || fail "the header tool was not started: $(cat "$work/trace")"

# Without a window, the administrator's passwords refused: the command line
# of the agent, and those and environments of the programs it runs, are read
# from the process list while it runs (other processes of the machine, other
# tests among them, are none of its doing).
rm -f "$dir/out/"*
agent_env=(-u http_proxy KORVANE_DATABASE_USER_PASSWORD=EnvUser7pw
  KORVANE_DATABASE_ADMIN_PASSWORD=Wr0ngAdm7x KORVANE_DATABASE_ADMIN_FALLBACK_PASSWORD=EnvFall9p)
start_agent "$dir" --headless
for _ in $(seq 1 50); do
  # Until the agent's image replaces it, the process is the starting shell or
  # env, whose command line holds the settings this test gave: not the agent's.
  case "$(readlink "/proc/$agent_pid/exe" 2>/dev/null)" in
    */korvane) ;;
    *)
      sleep 0.05
      continue
      ;;
  esac
  {
    tr '\0' ' ' <"/proc/$agent_pid/cmdline" 2>/dev/null || true
    for child in $(pgrep -P "$agent_pid" || true); do
      tr '\0' ' ' <"/proc/$child/cmdline" 2>/dev/null || true
      tr '\0' ' ' <"/proc/$child/environ" 2>/dev/null || true
    done
    echo
  } >>"$work/processes"
  [ -f "$dir/out/base" ] && break
  sleep 0.2
done
grep -q korvane "$work/processes" || fail "the agent was not in the process list"
first_tick "headless" "$dir/out/base"
stop_agent "korvane --headless"
grep -q "Erreur commande: Entete -> " "$dir/out/base" ||
  fail "the refused administrator logins gave no error: $(cat "$dir/out/base")"

found=0
for secret in "${secrets[@]}"; do
  for place in "$dir/korvane.log" "$work/once.courrier" "$work/once.base" "$dir/out/courrier" \
    "$dir/out/base" "$work/once.out" "$work/once.err" "$dir/stderr" "$work/children" \
    "$work/processes"; do
    if grep -aqiF -- "$secret" "$place"; then
      echo "FAIL: $secret in $place: $(grep -aiF -- "$secret" "$place" | head -n 2 | cut -c1-300)" >&2
      found=1
    fi
  done
done
[ "$found" -eq 0 ] || fail "passwords shown"
echo "PASS"
