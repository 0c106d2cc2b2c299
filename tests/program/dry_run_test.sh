#!/usr/bin/env bash
# The dry run, as an administrator tries a configuration: `korvane --once
# --print` prints each status file it would publish, byte for byte as the
# agent writes it (after a line that names it), and leaves the station as it
# found it: no status file, no placeholder for the shared file, the first
# configuration not renamed. --print without --once is refused.
# Usage: dry_run_test.sh KORVANE_EXE
set -euo pipefail

exe="$1"
here="$(dirname "${BASH_SOURCE[0]}")"
. "$here/../shell/scratch.sh"
. "$here/../shell/station.sh"

st="$work/st"
station "$st" "$exe" POSTE1 fichiers "$(files_test "$st")"
# A second group, and the station's file as it comes on a first start. Each
# group holds a test: a group whose tests did not run is published only when
# the time of day enters a new 25-minute slot, which the first tick after
# midnight does not.
printf '<r><OutputFile name="fichiers">%s</OutputFile><OutputFile name="autres">%s</OutputFile></r>' \
  "$(files_test "$st")" "$(files_test "$st")" >"$st/korvane_config.xml"
rm "$st/POSTE1.xml" "$st/all_clients.xml"
find "$st" -exec touch -d '2020-01-01' {} +
before="$(cd "$st" && find . -printf '%p %s %T@\n' | sort)"

status=0
"$st/korvane" --once --print >"$work/printed" 2>"$work/stderr" || status=$?
[ "$status" -eq 0 ] || fail "the dry run ended with status $status: $(cat "$work/stderr")"
[ ! -s "$work/stderr" ] || fail "the dry run wrote to standard error: $(cat "$work/stderr")"
after="$(cd "$st" && find . -printf '%p %s %T@\n' | sort)"
[ "$after" = "$before" ] || fail "the dry run changed the station:
$(diff <(echo "$before") <(echo "$after"))"

# The same tick for real, from the files the dry run left alone (and a real
# shared file rather than the placeholder, which is no XML).
printf '<r/>' >"$st/all_clients.xml"
"$st/korvane" --once || fail "the real tick ended with status $?"
expected="$(printf '==> %s <==\r\n' "$st/out/fichiers"; cat "$st/out/fichiers"
  printf '\r\n==> %s <==\r\n' "$st/out/autres"; cat "$st/out/autres"; echo .)"
printed="$(cat "$work/printed"; echo .)"
# Both headers carry the clock of their own tick.
when='[0-9]\{4\}-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'
same_time() { sed "s/^POSTE1:\([a-z]*\) ${when}/POSTE1:\1 T/"; }
[ "$(same_time <<<"$printed")" = "$(same_time <<<"$expected")" ] || fail "the dry run printed:
$printed
instead of what the tick wrote:
$expected"
grep -q $'^&green TOTAL FILE(S): F->.*\r$' "$work/printed" || fail "no result line in: $(cat "$work/printed")"

# Output that cannot be written: the tick had errors, and says so.
status=0
"$st/korvane" --once --print >/dev/full 2>"$work/stderr" || status=$?
[ "$status" -eq 3 ] || fail "the dry run to a full device ended with status $status"
grep -qF "Impossible d'écrire le fichier $st/out/fichiers sur la sortie standard" "$work/stderr" ||
  fail "the dry run to a full device said: $(cat "$work/stderr")"

status=0
"$st/korvane" --print >/dev/null 2>"$work/stderr" || status=$?
[ "$status" -eq 2 ] || fail "--print without --once ended with status $status"
[ "$(cat "$work/stderr")" = "korvane: --print ne s'emploie qu'avec --once" ] ||
  fail "--print without --once said: $(cat "$work/stderr")"
echo PASS
