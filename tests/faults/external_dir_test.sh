#!/usr/bin/env bash
# The external directory removed between two ticks, then made again: the tick
# without it ends without a crash (status 3) and logs at level 5 that its
# status file cannot be created, makes no directory of its own, and writes
# nothing elsewhere; the tick after the directory is back writes the status
# file whole; the log keeps every tick's lines, whole.
# Usage: external_dir_test.sh KORVANE_EXE
set -euo pipefail

exe="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../shell/scratch.sh"
. "$here/faults.sh"

host=SANSDIR
st="$work/station"
fault_station "$st" "$exe" "$host" etat "$(files_test "$work")"
tick "$st"
[ "$tick_status" -eq 0 ] || fail "the first tick ended with status $tick_status"
whole_status "$st/out/etat" "$host"

rm -r "$st/out"
before="$(cd "$st" && find . | sort)"
tick "$st"
[ "$tick_status" -eq 3 ] || fail "the tick without its external directory ended with status $tick_status"
within "the tick without its external directory" 10000
[ ! -e "$st/out" ] || fail "the tick made the external directory: $(ls -la "$st/out")"
[ "$(cd "$st" && find . | sort)" = "$before" ] ||
  fail "the tick wrote elsewhere: $(diff <(echo "$before") <(cd "$st" && find . | sort))"
logged "$st/korvane.log" 005 \
  "Erreur sur bGo.Click:Impossible de créer le fichier $st/out/etat.tmp: No such file or directory"

mkdir "$st/out"
tick "$st"
[ "$tick_status" -eq 0 ] || fail "the tick after the directory came back ended with status $tick_status"
whole_status "$st/out/etat" "$host"
[ "$(ls -A "$st/out")" = etat ] || fail "the external directory holds more: $(ls -A "$st/out")"
whole_log "$st/korvane.log"
[ "$(grep -c 'Ouverture Korvane' "$st/korvane.log")" -eq 3 ] || fail "the log lost a tick's lines"
echo "PASS"
