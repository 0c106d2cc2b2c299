#!/usr/bin/env bash
# Runs the real agent (--once) in a network namespace of its own that has no
# route out of the machine, and pings: loopback with types 50 and 51, a test
# host behind a router namespace, an address the router drops (no reply), an
# address the router holds unreachable, an address caught in a routing loop
# (time exceeded), a host whose responder answers the second request with a
# parameter problem, and a name that does not resolve. A second station runs as
# nobody, for whom the namespace allows no ICMP socket; a third as nobody in a
# client namespace that allows ICMP datagram sockets. The result lines of the
# status files are compared byte for byte (Windows-1252, CR LF), and the log's
# reply messages are checked. Everything made is removed at the end.
# Needs root (network namespaces); exits 77 (skipped) without.
# Usage: ping_test.sh KORVANE_EXE ICMP_RESPONDER_EXE
set -euo pipefail

exe="$1"
responder_exe="$2"

skip() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root to make network namespaces"
command -v ip >/dev/null || skip "needs ip (iproute2)"
command -v iconv >/dev/null || skip "needs iconv"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

. "$(dirname "${BASH_SOURCE[0]}")/../shell/wait_for.sh"

# Namespaces named after this run: two clients (C for raw sockets, D for
# datagram sockets), router, host, odd host.
p="kvping$$"
C="${p}c" D="${p}d" R="${p}r" H="${p}h" O="${p}o"
work="$(mktemp -d)"
responder_pid=""
made=()
cleanup() {
  [ -z "$responder_pid" ] || kill -KILL "$responder_pid" 2>/dev/null || true
  local n
  for n in "${made[@]+"${made[@]}"}"; do ip netns del "$n" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

for n in "$C" "$D" "$R" "$H" "$O"; do
  ip netns add "$n" 2>/dev/null || skip "network namespaces are not available here"
  made+=("$n")
  ip -n "$n" link set lo up
done
in_ns() {
  local n="$1"
  shift
  ip netns exec "$n" "$@"
}
# Veth pairs are made inside the namespaces, so no interface ever exists in
# the station's own network.
link() { # NS1 IF1 ADDR1 NS2 IF2 ADDR2
  ip -n "$1" link add "$2" type veth peer name "$5" netns "$4"
  ip -n "$1" addr add "$3" dev "$2"
  ip -n "$4" addr add "$6" dev "$5"
  ip -n "$1" link set "$2" up
  ip -n "$4" link set "$5" up
}
link "$C" c0 10.77.0.2/24 "$R" r0 10.77.0.1/24
link "$D" d0 10.77.6.2/24 "$R" r3 10.77.6.1/24
link "$R" r1 10.77.1.1/24 "$H" h0 10.77.1.2/24
link "$R" r2 10.77.4.1/24 "$O" o0 10.77.4.2/24
# Only the test network is routed: the client has no default route.
ip -n "$C" route add 10.77.0.0/16 via 10.77.0.1
ip -n "$D" route add 10.77.0.0/16 via 10.77.6.1
ip -n "$H" route add 10.77.0.0/16 via 10.77.1.1
ip -n "$O" route add 10.77.0.0/16 via 10.77.4.1
# Errors go out unmetered: types 3 and 11 leave the rate mask (its default
# also holds 4 and 12). A router still sends at most five destination
# unreachable in a burst to one client (route.error_burst, a setting of the
# whole machine), so each client meets the unreachable route once.
for n in "$R" "$H"; do
  in_ns "$n" sysctl -qw net.ipv4.ip_forward=1 net.ipv4.icmp_ratemask=4112
done
ip -n "$R" route add unreachable 10.77.2.0/24 # destination unreachable
ip -n "$R" route add blackhole 10.77.5.0/24   # dropped without a word
# 10.77.3.0/24 goes round between router and host until its TTL runs out.
ip -n "$R" route add 10.77.3.0/24 via 10.77.1.2
ip -n "$H" route add 10.77.3.0/24 via 10.77.1.1
# The odd host leaves echo requests to its responder, which answers the second
# of each series with a parameter problem (type 12).
in_ns "$O" sysctl -qw net.ipv4.icmp_echo_ignore_all=1
in_ns "$O" "$responder_exe" other-type-on-second 12 0 "$work/odd-requests" "$work/odd-ready" \
  >"$work/responder.log" 2>&1 &
responder_pid=$!
wait_for 10 test -s "$work/odd-ready" || fail "the responder did not start: $(cat "$work/responder.log")"

# station DIR HOST TESTS: the executable, its settings, a check configuration
# of one OutputFile per test (named after the test), a log of every level.
station() {
  local dir="$1" host="$2" tests="$3"
  mkdir -p "$dir/out"
  cp "$exe" "$dir/korvane"
  printf '[Config]\nhost=%s\ndir=%s\n' "$host" "$dir/out" >"$dir/korvane.ini"
  printf '<r/>' >"$dir/all_clients.xml"
  printf '<r>%s</r>' "$tests" >"$dir/$host.xml"
  cat >"$dir/AppLogger.xml" <<'XML'
<Loggers Version="1.2"><AllStations><AllApplications>
<Logger class="TFileLogger" NiveauMax="255" LogSpecifique="0"><FileName>.\korvane.log</FileName></Logger>
</AllApplications></AllStations></Loggers>
XML
}
# ping_output NAME TYPE PINGIP [EXTRA]: an OutputFile NAME holding one ping test
# described as Serveur, limits 3 and 1 (fewer replies are worse).
ping_output() {
  printf '<OutputFile name="%s"><Test Description="Serveur" type="%s"><Pingip>%s</Pingip>' "$1" "$2" "$3"
  printf '<LimitYellow>3</LimitYellow><LimitRed>1</LimitRed>%s</Test></OutputFile>' "${4:-}"
}

tests="$(ping_output loopback 50 127.0.0.1)$(ping_output loopback51 51 127.0.0.1)"
tests+="$(ping_output host 50 10.77.1.2)"
tests+="$(ping_output noreply 50 10.77.5.5 '<LimitClear>0</LimitClear>')"
tests+="$(ping_output unreachable 50 10.77.2.5)"
tests+="$(ping_output ttl 51 10.77.3.5 '<timeout>1000</timeout>')"
tests+="$(ping_output odd 50 10.77.4.2)"
tests+="$(ping_output unresolved 50 hote-inconnu.invalid)"
st="$work/station"
station "$st" PINGTEST "$tests"
start=$(date +%s)
status=0
(cd "$st" && in_ns "$C" env -u DISPLAY KORVANE_REGISTRY_FILE="$work/none.reg" ./korvane --once) ||
  status=$?
elapsed=$(($(date +%s) - start))
[ "$status" -eq 0 ] || fail "--once ended with status $status: $(cat "$st/korvane.log")"
# No reply costs 4 x 250 ms, time exceeded at most 4 x 1 s; the name fails at
# once without a route to any name server, and at most after 5 s.
[ "$elapsed" -lt 20 ] || fail "the run took ${elapsed} s"

# result NAME GOLDEN: the status file's only result line (its second line) is
# GOLDEN, in Windows-1252 with its CR LF, byte for byte.
result() {
  local file="$1" golden="$2"
  [ -f "$file" ] || fail "no status file $file"
  sed -n '2p' "$file" >"$work/got"
  printf '%s\r\n' "$golden" | iconv -f UTF-8 -t CP1252 >"$work/want"
  cmp -s "$work/got" "$work/want" ||
    fail "$(basename "$file"): $(iconv -f CP1252 -t UTF-8 "$work/got" | tr -d '\r') instead of $golden"
}
out="$st/out"
result "$out/loopback" "&green COMMAND PING: SERVEUR: 4 LIMITS: Y[3] R[1]"
result "$out/loopback51" "&green COMMAND PING: SERVEUR: 4 LIMITS: Y[3] R[1]"
result "$out/host" "&green COMMAND PING: SERVEUR: 4 LIMITS: Y[3] R[1]"
result "$out/noreply" "&clear COMMAND PING: SERVEUR: 0 LIMITS: Y[3] R[1] C[0]"
result "$out/unreachable" "&red COMMAND PING: SERVEUR: 0 LIMITS: Y[3] R[1]"
result "$out/ttl" "&red COMMAND PING: SERVEUR: 0 LIMITS: Y[3] R[1]"
result "$out/odd" "&red COMMAND PING: SERVEUR: 1 LIMITS: Y[3] R[1]"
# The resolver's own words end the line; what comes before is ours.
sed -n '2p' "$out/unresolved" | iconv -f CP1252 -t UTF-8 | tr -d '\r' >"$work/got"
grep -q "^&red Erreur commande: Serveur -> EHostNotFound:Nom d'hôte introuvable : hote-inconnu.invalid ([^)]*)$" \
  "$work/got" || fail "unresolved: $(cat "$work/got")"

# The log, converted from the system's code page: the reply messages of each
# series, in order (status, bytes, who answered, sequence, TTL, time).
log="$work/korvane.utf8"
iconv -f "$(locale charmap 2>/dev/null || echo UTF-8)" -t UTF-8 "$st/korvane.log" | tr -d '\r' >"$log"
# replies HOST PATTERN...: the reply messages of the series pinging HOST (the
# last one, when several did) match the patterns, one each, in order.
replies() {
  local host="$1" i=0 line got
  shift
  got="$(awk -v start="fCheck_Ping: $host" '
    index($0, start) && substr($0, length($0) - length(start) + 1) == start { n = 0; delete r; on = 1; next }
    on && /fCheck_Ping: End/ { on = 0; for (k = 1; k <= n; k++) last[k] = r[k]; m = n; next }
    on && /[0-9]+ - [0-9]+ Bytes from/ { r[++n] = $0 }
    END { for (k = 1; k <= m; k++) print last[k] }' "$log")"
  [ "$(printf '%s\n' "$got" | grep -c .)" -eq "$#" ] || fail "$host: replies $got"
  while IFS= read -r line; do
    i=$((i + 1))
    [[ "$line" =~ ${!i}$ ]] || fail "$host: reply $i is $line"
  done <<<"$got"
}
ms='Time: [0-9]+ ms'
replies 127.0.0.1 "0 - 64 Bytes from 127.0.0.1: icmp_seq=1 ttl=64 $ms" \
  "0 - 64 Bytes from 127.0.0.1: icmp_seq=2 ttl=64 $ms" \
  "0 - 64 Bytes from 127.0.0.1: icmp_seq=3 ttl=64 $ms" \
  "0 - 64 Bytes from 127.0.0.1: icmp_seq=4 ttl=64 $ms"
replies 10.77.1.2 "0 - 64 Bytes from 10.77.1.2: icmp_seq=1 ttl=63 $ms" \
  "0 - 64 Bytes from 10.77.1.2: icmp_seq=2 ttl=63 $ms" \
  "0 - 64 Bytes from 10.77.1.2: icmp_seq=3 ttl=63 $ms" \
  "0 - 64 Bytes from 10.77.1.2: icmp_seq=4 ttl=63 $ms"
replies 10.77.5.5 "2 - 0 Bytes from 0.0.0.0: icmp_seq=1 ttl=0 Time: 2[5-9][0-9] ms" \
  "2 - 0 Bytes from 0.0.0.0: icmp_seq=2 ttl=0 Time: 2[5-9][0-9] ms" \
  "2 - 0 Bytes from 0.0.0.0: icmp_seq=3 ttl=0 Time: 2[5-9][0-9] ms" \
  "2 - 0 Bytes from 0.0.0.0: icmp_seq=4 ttl=0 Time: 2[5-9][0-9] ms"
replies 10.77.2.5 "3 - [0-9]+ Bytes from 10.77.0.1: icmp_seq=1 ttl=64 $ms" \
  "3 - [0-9]+ Bytes from 10.77.0.1: icmp_seq=2 ttl=64 $ms" \
  "3 - [0-9]+ Bytes from 10.77.0.1: icmp_seq=3 ttl=64 $ms" \
  "3 - [0-9]+ Bytes from 10.77.0.1: icmp_seq=4 ttl=64 $ms"
replies 10.77.3.5 "4 - [0-9]+ Bytes from 10.77.[01].[12]: icmp_seq=1 ttl=6[34] $ms" \
  "4 - [0-9]+ Bytes from 10.77.[01].[12]: icmp_seq=2 ttl=6[34] $ms" \
  "4 - [0-9]+ Bytes from 10.77.[01].[12]: icmp_seq=3 ttl=6[34] $ms" \
  "4 - [0-9]+ Bytes from 10.77.[01].[12]: icmp_seq=4 ttl=6[34] $ms"
# The parameter problem ends the series: one reply, the level-50 message, and
# the responder saw two requests, no third.
replies 10.77.4.2 "0 - 64 Bytes from 10.77.4.2: icmp_seq=1 ttl=63 $ms"
grep -q "Ping sans réponse (Erreur Non-Echo) vers 10.77.4.2$" "$log" ||
  fail "no level-50 message for the answer of another type"
[ "$(grep -c . "$work/odd-requests")" -eq 2 ] ||
  fail "the odd host saw these requests: $(cat "$work/odd-requests")"
[ "$(cut -d' ' -f2 "$work/odd-requests" | tr '\n' ' ')" = "1 2 " ] ||
  fail "the odd host saw these sequences: $(cat "$work/odd-requests")"

# A station for whom the namespace allows no ICMP socket: not root (no raw
# socket) and no group in ping_group_range (a new namespace holds "1 0").
nb="$work/nobody"
station "$nb" NOICMP "$(ping_output noicmp 50 127.0.0.1)"
chmod 755 "$work"
chown -R nobody "$nb"
status=0
(cd "$nb" && in_ns "$C" setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env -u DISPLAY KORVANE_REGISTRY_FILE="$work/none.reg" ./korvane --once) || status=$?
[ "$status" -eq 0 ] || fail "--once as nobody ended with status $status"
no_icmp="&red Erreur commande: Serveur -> ESocketError:Ping impossible : le système ne permet à ce processus aucun socket ICMP (un socket brut demande root ou la capacité CAP_NET_RAW, un socket datagramme un groupe du processus dans net.ipv4.ping_group_range)"
result "$nb/out/noicmp" "$no_icmp"
iconv -f "$(locale charmap 2>/dev/null || echo UTF-8)" -t UTF-8 "$nb/korvane.log" | tr -d '\r' |
  grep -qF "$no_icmp" || fail "the log does not say that no ICMP socket is allowed"

# The other client's namespace lets every group have ICMP datagram sockets:
# as nobody the agent pings through one, with the same results.
in_ns "$D" sysctl -qw net.ipv4.ping_group_range="0 2147483647"
dg="$work/datagram"
tests="$(ping_output loopback 50 127.0.0.1)$(ping_output noreply 50 10.77.5.5 '<LimitClear>0</LimitClear>')"
tests+="$(ping_output unreachable 50 10.77.2.5)$(ping_output ttl 51 10.77.3.5)"
tests+="$(ping_output odd 50 10.77.4.2)"
station "$dg" DATAGRAM "$tests"
chown -R nobody "$dg"
status=0
(cd "$dg" && in_ns "$D" setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env -u DISPLAY KORVANE_REGISTRY_FILE="$work/none.reg" ./korvane --once) || status=$?
[ "$status" -eq 0 ] || fail "--once over datagram sockets ended with status $status"
result "$dg/out/loopback" "&green COMMAND PING: SERVEUR: 4 LIMITS: Y[3] R[1]"
result "$dg/out/noreply" "&clear COMMAND PING: SERVEUR: 0 LIMITS: Y[3] R[1] C[0]"
result "$dg/out/unreachable" "&red COMMAND PING: SERVEUR: 0 LIMITS: Y[3] R[1]"
result "$dg/out/ttl" "&red COMMAND PING: SERVEUR: 0 LIMITS: Y[3] R[1]"
result "$dg/out/odd" "&red COMMAND PING: SERVEUR: 1 LIMITS: Y[3] R[1]"
# Errors reach a datagram socket through its error queue, with who sent them.
log="$work/datagram.utf8"
iconv -f "$(locale charmap 2>/dev/null || echo UTF-8)" -t UTF-8 "$dg/korvane.log" | tr -d '\r' >"$log"
replies 10.77.2.5 "3 - [0-9]+ Bytes from 10.77.6.1: icmp_seq=1 ttl=64 $ms" \
  "3 - [0-9]+ Bytes from 10.77.6.1: icmp_seq=2 ttl=64 $ms" \
  "3 - [0-9]+ Bytes from 10.77.6.1: icmp_seq=3 ttl=64 $ms" \
  "3 - [0-9]+ Bytes from 10.77.6.1: icmp_seq=4 ttl=64 $ms"
replies 10.77.4.2 "0 - 64 Bytes from 10.77.4.2: icmp_seq=1 ttl=63 $ms"
[ "$(cut -d' ' -f2 "$work/odd-requests" | tr '\n' ' ')" = "1 2 1 2 " ] ||
  fail "over a datagram socket the odd host saw these requests: $(cat "$work/odd-requests")"

echo "ping in namespaces: all cases as expected"
