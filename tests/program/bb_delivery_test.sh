#!/usr/bin/env bash
# korvane --once on a station whose korvane.ini names the Big Brother test
# server (tests/peers/xymon.sh) as BBServer, read back with the server's own
# tools:
# - the status of host.test (the host's dots written as commas) has the
#   file's colour, and its text is the status file's lines after the header up
#   to the application line, bytes as they are (Windows-1252 accents);
# - the data message the server handed on is "data host.test" and the status
#   file's performance-data block;
# - a status file whose name the protocol cannot carry ("a.b": the server
#   would read it as host "...a", test "b") is refused with one level-5 line
#   and reaches nothing;
# - the status files are in the external directory, byte for byte those of
#   the same station without BBServer (but for the time in the header).
# Skips (77) when the peer's settings are absent.
# Usage: bb_delivery_test.sh KORVANE_EXE
set -euo pipefail

exe="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

. "$here/../shell/peers.sh"
need_peer KORVANE_XYMON_PORT KORVANE_XYMON_CLIENT KORVANE_XYMON_DATA
. "$here/../shell/scratch.sh"
. "$here/../shell/station.sh"

xymon() { "$KORVANE_XYMON_CLIENT" "127.0.0.1:$KORVANE_XYMON_PORT" "$@"; }

# A host of this run alone, with dots; two outputs, one with a name the
# protocol cannot carry.
host="poste$$.site.test"
wire_host="poste$$,site,test"
make_station() {
  local dir="$1" files
  station "$dir" "$exe" "$host" unused
  files="$(files_test "$dir" | sed 's/Description="F" type="10"/Description="Reçus" type="10" PerfData="recus.cnt"/')"
  printf '<?xml version="1.0" encoding="UTF-8"?><r><OutputFile name="disque">%s</OutputFile><OutputFile name="a.b">%s</OutputFile></r>' \
    "$files" "$files" >"$dir/$host.xml"
  file_logger "$dir"
}
run_once() {
  local status=0
  (cd "$1" && KORVANE_REGISTRY_FILE="$work/none.reg" timeout 60 ./korvane --once 2>"$1/stderr") ||
    status=$?
  [ "$status" -eq 0 ] || fail "korvane --once in $1 ended with status $status"
}

# The same station runs without, then with the setting.
dir="$work/station"
make_station "$dir"
show_on_fail log "$dir/korvane.log"
run_once "$dir"
mkdir "$work/plain"
mv "$dir/out/disque" "$dir/out/a.b" "$work/plain/"

printf '[Delivery]\nBBServer=127.0.0.1:%s\n' "$KORVANE_XYMON_PORT" >>"$dir/korvane.ini"
: >"$dir/korvane.log"
run_once "$dir"

# The status files, as without delivery.
for name in disque a.b; do
  [ -f "$dir/out/$name" ] || fail "the status file $name is not in the external directory"
  cmp -s <(tail -n +2 "$dir/out/$name") <(tail -n +2 "$work/plain/$name") ||
    fail "the status file $name differs from the one written without delivery"
  head -n 1 "$dir/out/$name" | grep -q "^$host:green [0-9-]* [0-9:]*"$'\r'"\$" ||
    fail "unexpected header in $name"
done
grep -q $'\xc7' "$dir/out/disque" || fail "no Windows-1252 accent in the status file"

# The status as the server keeps it: its fields, then the text.
answer="$work/xymondlog"
xymon "xymondlog $wire_host.disque" >"$answer"
IFS='|' read -r got_host got_test got_colour _ <"$answer"
[ "$got_host" = "$host" ] && [ "$got_test" = disque ] && [ "$got_colour" = green ] ||
  fail "the server holds $(head -n 1 "$answer")"
expected="$work/expected"
{
  head -n 1 "$dir/out/disque" | sed "s/^$host://"
  tail -n +2 "$dir/out/disque" | sed '/^Application: /q'
} | tr -d '\r' >"$expected"
cmp -s <(tail -n +2 "$answer") "$expected" || {
  diff <(tail -n +2 "$answer" | od -c) <(od -c "$expected") >&2 || true
  fail "the status text at the server is not the status file's"
}

# The data message, as the data channel handed it on.
received="$work/data"
wait_for 10 grep -q "^@@data#[0-9]*/$host|" "$KORVANE_XYMON_DATA" ||
  fail "no data message for $host reached the server's data channel"
awk -v host="$host" 'index($0, "@@data#") == 1 { on = index($0, "/" host "|") > 0; next }
  on && $0 == "@@" { on = 0 } on' "$KORVANE_XYMON_DATA" >"$received"
{
  echo "data $wire_host.disque"
  sed -n '/^Application: /,$p' "$dir/out/disque" | tail -n +2 | tr -d '\r'
  echo  # the server ends the message with a line feed of its own
} >"$expected"
cmp -s "$received" "$expected" || {
  diff "$received" "$expected" >&2 || true
  fail "the data message at the server is not the status file's block"
}
grep -q '<iname>recus.cnt</iname>' "$received" || fail "no performance entry in the data message"

# The name the protocol cannot carry: one line, nothing at the server.
refused="Envoi du fichier a.b au serveur Big Brother 127.0.0.1:$KORVANE_XYMON_PORT impossible: nom de test \"a.b\" refusé (point)"
[ "$(grep -c '\[005\]' "$dir/korvane.log")" -eq 1 ] ||
  fail "not one level-5 line"
grep -qF "[005] $refused" "$dir/korvane.log" ||
  fail "the refusal of a.b is not logged"
# Where the server would have put it.
[ -z "$(xymon "xymondlog $wire_host,a.b")" ] || fail "a status reached the server for a.b"
echo "PASS"
