#!/usr/bin/env bash
# The commands that answer and end without starting the agent, run as an
# administrator or a deployment tool runs them: --version, --help, and
# --check-config on the bundled demo station and on a broken one (its lines
# on standard output, its exit status), with nothing written beside the files.
# Usage: commands_test.sh KORVANE_EXE VERSION DEMO_DIR
set -euo pipefail

exe="$1"
version="$2"
demo="$3"
here="$(dirname "${BASH_SOURCE[0]}")"
. "$here/../shell/scratch.sh"

out="$("$exe" --version)" || fail "--version ended with status $?"
[ "$out" = "korvane $version" ] || fail "--version printed '$out', not 'korvane $version'"

out="$("$exe" --help)" || fail "--help ended with status $?"
for option in --headless --once --print --check-config --version --help host= dir= webproxy= \
  ConfigServiceHost ResultMailTo BBServer DatabaseAdminLegacyAuth KORVANE_DATABASE_ADMIN_PASSWORD; do
  grep -qF -- "$option" <<<"$out" || fail "--help does not name $option"
done
grep -qF -- "[StatusPage] Listen" <<<"$out" || fail "--help does not name [StatusPage] Listen"

# The demo station as the demo sets it up: clean, status 0, nothing printed.
station="$work/demo"
mkdir -p "$station"
cp "$exe" "$station/korvane"
printf '[Config]\nhost=DEMO-STATION\ndir=%s/out\n' "$station" >"$station/korvane.ini"
cp "$demo/all_clients.xml" "$demo/DEMO-STATION.xml" "$station/"
before="$(ls -A "$station")"
status=0
out="$(cd / && "$station/korvane" --check-config)" || status=$?
[ "$status" -eq 0 ] || fail "the demo station's check ended with status $status: $out"
[ -z "$out" ] || fail "the demo station's check printed: $out"
[ "$(ls -A "$station")" = "$before" ] || fail "the check wrote beside the files: $(ls -A "$station")"

# A broken station file: each problem at its place, status 1.
printf '<K>\n  <OutputFile name="../x">\n    <Test Description="t" type="10" runeach="0"/>\n' \
  >"$station/DEMO-STATION.xml"
printf '  </OutputFile>\n</K>\n' >>"$station/DEMO-STATION.xml"
status=0
out="$("$station/korvane" --check-config)" || status=$?
[ "$status" -eq 1 ] || fail "the broken station's check ended with status $status"
expected="$station/DEMO-STATION.xml:2:3: Nom de fichier de statut refusé (il sortirait du répertoire externe): \"../x\"
$station/DEMO-STATION.xml:3:5: Elément Path absent ou vide dans le test t
$station/DEMO-STATION.xml:3:5: runeach doit valoir au moins 1: \"0\""
[ "$out" = "$expected" ] || fail "the broken station's check printed:
$out
instead of:
$expected"

# Files named on the command line, whatever the station: a file that is not
# there is a problem of its own.
status=0
out="$("$station/korvane" --check-config "$demo/DEMO-STATION.xml" "$work/absent.xml")" || status=$?
[ "$status" -eq 1 ] && [ "$out" = "$work/absent.xml:1:1: Fichier introuvable ou illisible" ] ||
  fail "the named files' check ended with status $status and printed: $out"
echo "PASS"
