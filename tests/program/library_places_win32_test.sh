#!/usr/bin/env bash
# Windows, under Wine: where korvane.exe takes the Firebird client library
# (fbclient.dll) from. Copies of a library that leaves a trace when it is
# loaded (its own path, in the file KORVANE_TRACE_FILE names) stand for the
# client: one in the folder the agent is started from, which must never be
# loaded; one in the installation of a Firebird server registered on the
# station (HKLM\SOFTWARE\Firebird Project\Firebird Server\Instances,
# DefaultInstance, in the agent's own 64-bit view), at its root or in its bin
# folder; one beside the executable, which comes first. Each run of --once
# checks a database test: the copy loaded is no client, so the test's error
# line names the file the agent took, or says that none was found.
# The station lives on drive K: of a prefix of its own (PREFIX_ROOT/null).
# Usage: library_places_win32_test.sh KORVANE_EXE TRACE_DLL PREFIX_ROOT
set -euo pipefail

exe="$1"
trace_dll="$2"
prefix_root="$(mkdir -p "$3" && cd "$3" && pwd)"
here="$(dirname "${BASH_SOURCE[0]}")"
. "$here/../shell/scratch.sh"
. "$here/wine_station.sh"

wine_station
instances='HKLM\SOFTWARE\Firebird Project\Firebird Server\Instances'
wine_in_prefix "$system32/reg.exe" delete "$instances" /f /reg:64 >/dev/null 2>&1 || true

mkdir -p "$work/station" "$work/out" "$work/cwd" "$work/fb3" "$work/fb25/bin"
cp "$exe" "$work/station/korvane.exe"
printf '[Config]\r\nhost=STATIONL\r\ndir=K:\\out\r\n' >"$work/station/korvane.ini"
printf '<r/>' >"$work/station/all_clients.xml"
printf 'DatabaseName=localhost/1:C:\\nonexistent\\base.fdb\r\n' >"$work/station/Database.ini"
cat >"$work/station/STATIONL.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Korvane><OutputFile name="base">
<Test Description="Base" type="40"><SQL>select 1 from rdb$database</SQL></Test>
</OutputFile></Korvane>
XML
# The copy in the current folder, under the client's name.
cp "$trace_dll" "$work/cwd/fbclient.dll"

# run CASE WANT_LOADED WANT_LINE: --once from K:\cwd; the trace must hold
# WANT_LOADED alone (or nothing), and the status file the text WANT_LINE.
run() {
  rm -f "$work/trace.txt" "$work/out/base"
  local status=0
  (cd "$work/cwd" && KORVANE_TRACE_FILE='K:\trace.txt' \
    wine_in_prefix "$work/station/korvane.exe" --once \
    </dev/null >/dev/null 2>"$work/stderr") || status=$?
  [ "$status" -eq 0 ] || fail "$1: --once ended with status $status: $(cat "$work/stderr")"
  local loaded=""
  [ -f "$work/trace.txt" ] && loaded="$(tr -d '\r' <"$work/trace.txt")"
  [ "$loaded" = "$2" ] || fail "$1: loaded \"$loaded\", not \"$2\""
  [ -f "$work/out/base" ] || fail "$1: no status file"
  grep -qaiF "$3" "$work/out/base" || fail "$1: no \"$3\" in: $(tr -d '\r' <"$work/out/base")"
  echo "$1: loaded \"${loaded}\""
}

run "nowhere known" "" "INTROUVABLE (FBCLIENT.DLL)"

# Firebird 2.5 and earlier keep the client in the bin folder of the installation.
cp "$trace_dll" "$work/fb25/bin/fbclient.dll"
wine_in_prefix "$system32/reg.exe" add "$instances" /v DefaultInstance /d 'K:\fb25\' /f \
  /reg:64 >/dev/null
run "registered, bin folder" 'K:\fb25\bin\fbclient.dll' 'INUTILISABLE (K:\FB25\BIN\FBCLIENT.DLL)'

# Firebird 3 and later, at its root, and without the final separator.
cp "$trace_dll" "$work/fb3/fbclient.dll"
wine_in_prefix "$system32/reg.exe" add "$instances" /v DefaultInstance /d 'K:\fb3' /f \
  /reg:64 >/dev/null
run "registered, root" 'K:\fb3\fbclient.dll' 'INUTILISABLE (K:\FB3\FBCLIENT.DLL)'

cp "$trace_dll" "$work/station/fbclient.dll"
run "beside the executable" 'K:\station\fbclient.dll' 'inutilisable (K:\station\fbclient.dll)'
echo "PASS"
