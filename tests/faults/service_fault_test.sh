#!/usr/bin/env bash
# Configuration synchronisation with a reference service of this test alone
# that is killed in the middle of a transfer, through the relay of
# fault_proxy.py:
# - during a download (after half of the shared file came): the tick goes on
#   at once with the download's level-5 line, the local shared file stays as
#   it was (no half file, no temporary file), and the station's file, which
#   the dead service can no longer be asked about, stays too;
# - during an upload (the request's header sent, its body not): the level-5
#   line of the upload, the local file and its date as they were, and nothing
#   half-stored on the service;
# each time the next tick, with the service back, completes the transfer. The
# status file of every tick is whole, and the log keeps every tick's lines.
# Usage: service_fault_test.sh KORVANE_EXE
set -euo pipefail

exe="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../shell/scratch.sh"
. "$here/faults.sh"
need_peer KORVANE_SOAP_SERVER
in_sync_slot

svc="$work/service"
start_service "$svc"
# The shared file the service holds: large enough to come in several pieces,
# with a mark half-way that the relay waits for.
half="$(head -c 30000 /dev/zero | tr '\0' a)"
printf '<r><!-- %s MIDDLE-OF-THE-FILE %s --><OutputFile name="commun"/></r>\r\n' "$half" "$half" \
  >"$svc/files/all_clients.xml"
touch -d '2024-03-01 08:00:00' "$svc/files/all_clients.xml"
start_proxy "$work/relay-down" "$service_port" s2c 'MIDDLE-OF-THE-FILE' \
  bash "$here/signal_tree.sh" KILL "$svc/pid"
down_port="$proxy_port"

host=SYNCHRO
st="$work/station"
fault_station "$st" "$exe" "$host" etat "$(files_test "$work")"
# The station's shared file is older than the service's, its own file newer.
printf '<r><OutputFile name="ancien"/></r>\r\n' >"$st/all_clients.xml"
touch -d '2020-01-01 00:00:00' "$st/all_clients.xml"
service_at() { sed -i "/^\[Delivery\]/,\$d" "$st/korvane.ini"; printf '[Delivery]\nConfigServiceHost=127.0.0.1:%s\n' "$1" >>"$st/korvane.ini"; }
service_at "$down_port"
cp -p "$st/all_clients.xml" "$work/shared.before"
cp -p "$st/$host.xml" "$work/own.before"

# Killed during the download.
tick "$st"
[ -e "$work/relay-down/fired" ] || fail "the relay never saw the middle of the download"
[ "$tick_status" -eq 0 ] || fail "the tick ended with status $tick_status"
within "the tick whose service died during a download" 10000
down_ms="$tick_ms"
cmp -s "$st/all_clients.xml" "$work/shared.before" ||
  fail "the local shared file changed: $(head -c 200 "$st/all_clients.xml")"
[ "$(stat -c %Y "$st/all_clients.xml")" -eq "$(stat -c %Y "$work/shared.before")" ] ||
  fail "the local shared file took another date"
[ "$(ls -A "$st" | LC_ALL=C sort)" = "$(printf '%s\n' "$host.xml" AppLogger.xml all_clients.xml korvane \
  korvane.ini korvane.log out stderr | LC_ALL=C sort)" ] ||
  fail "files were left beside the program: $(ls -A "$st")"
endpoint() { echo "http://127.0.0.1:$1/bb_ConfigClient/Korvane_WebService.exe/soap/echoservice"; }
logged "$st/korvane.log" 005 "Erreur sur l'enregistrement (Avant GetClientConfigFileFromServer) du fichier de config distant localement: $st/all_clients.xml Erreur(ESOAPHTTPException):Erreur HTTP sur $(endpoint "$down_port") : réponse HTTP incomplète (connexion fermée)"
# The station's file: the relay, its server gone, drops the next connection
# (what the agent reads then is the relay's, not a dead server's refusal).
grep -qF "] VerificationFichierConfig(ESOAPHTTPException):Erreur HTTP sur $(endpoint "$down_port") : " "$st/korvane.log" ||
  fail "no level-50 line for the station's file"
cmp -s "$st/$host.xml" "$work/own.before" || fail "the station's file changed"
whole_status "$st/out/etat" "$host"
whole_status "$st/out/ancien" "$host"

# Back, and killed during the upload of the station's file: a relay of its
# own, since the first has fired.
start_service "$svc"
echo "$service_port" >"$work/relay-down/target"
start_proxy "$work/relay-up" "$service_port" c2s 'SendClientConfigFileToServer' \
  bash "$here/signal_tree.sh" KILL "$svc/pid"
up_port="$proxy_port"
service_at "$up_port"
tick "$st"
[ -e "$work/relay-up/fired" ] || fail "the relay never saw the upload"
[ "$tick_status" -eq 0 ] || fail "the tick ended with status $tick_status"
within "the tick whose service died during an upload" 10000
up_ms="$tick_ms"
cmp -s "$st/all_clients.xml" "$svc/files/all_clients.xml" || fail "the shared file did not come down"
whole_status "$st/out/commun" "$host"
cmp -s "$st/$host.xml" "$work/own.before" || fail "the station's file changed"
[ "$(stat -c %Y "$st/$host.xml")" -eq "$(stat -c %Y "$work/own.before")" ] ||
  fail "the station's file took another date"
[ ! -e "$svc/files/$host.xml" ] || fail "the killed service stored: $(head -c 200 "$svc/files/$host.xml")"
logged "$st/korvane.log" 005 "Erreur Exception dans VERIFICATIONFICHIERCONFIG: Erreur HTTP sur $(endpoint "$up_port") : connexion fermée sans réponse"

start_service "$svc"
echo "$service_port" >"$work/relay-up/target"
tick "$st"
[ "$tick_status" -eq 0 ] || fail "the tick after the service came back ended with status $tick_status"
cmp -s "$st/$host.xml" "$svc/files/$host.xml" || fail "the station's file did not go up"
whole_status "$st/out/etat" "$host"
whole_log "$st/korvane.log"
[ "$(grep -c 'Ouverture Korvane' "$st/korvane.log")" -eq 3 ] || fail "the log lost a tick's lines"
echo "PASS: killed during a download: $down_ms ms; during an upload: $up_ms ms"
