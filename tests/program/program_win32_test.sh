#!/usr/bin/env bash
# Windows, under Wine: korvane.exe --once on a station set up as the Big
# Brother client leaves it. The host name and the external directory come from
# the client's registry keys (HKLM, 32-bit view), the check configuration
# watches a folder that holds hidden, system and read-only files and a
# subdirectory, and the status file it publishes is compared byte for byte with
# tests/program/golden/STATIONW.fichiers (Windows-1252, CR LF). The event
# logger of AppLogger.xml reports every log line: Wine keeps no event log to
# read back, so its +eventlog trace is the record of what was reported, and of
# which type. A second run, for a host without a configuration file, reports
# its level-1 error as an error event.
#
# The station lives on drive K: of a prefix of its own (PREFIX_ROOT/null), so
# that its paths, upper-cased in the status file, are the same on every run,
# and so that the client's keys reach no other test.
# Usage: program_win32_test.sh KORVANE_EXE VERSION PREFIX_ROOT GOLDEN_DIR
set -euo pipefail

exe="$1"
version="$2"
prefix_root="$3"
golden_dir="$4"
here="$(dirname "${BASH_SOURCE[0]}")"
. "$here/../shell/scratch.sh"
. "$here/wine_station.sh"
show_on_fail log "$work/station/korvane.log" CP1252

# One wineserver for every Wine program below; stopped on exit.
wine_station

# --- The Big Brother client's keys, in the 32-bit view only ---------------------
client='HKLM\SOFTWARE\Quest Software\BigBrother\bbnt'
wine_in_prefix "$system32/reg.exe" add "$client\\AliasName" /ve /d STATIONW /f /reg:32 >/dev/null
wine_in_prefix "$system32/reg.exe" add "$client\\ExternalPath" /ve /d 'K:\out' /f /reg:32 >/dev/null
wine_in_prefix "$system32/reg.exe" query "$client\\AliasName" /reg:64 >/dev/null 2>&1 &&
  fail "the client's key is in the 64-bit view too: the test would not tell the views apart"

# --- The station and the watched folder -------------------------------------------
mkdir -p "$work/station"
cp "$exe" "$work/station/korvane.exe"
printf '<r/>' >"$work/station/all_clients.xml"
cat >"$work/station/AppLogger.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Loggers Version="1.2"><AllStations><AllApplications>
<Logger class="TFileLogger" NiveauMax="255" LogSpecifique="0"><FileName>.\korvane.log</FileName></Logger>
<Logger class="TWindowsEventLogger" NiveauMax="255" LogSpecifique="0"/>
</AllApplications></AllStations></Loggers>
XML
station_fichiers "$work/station"

# --- --once -------------------------------------------------------------------------
touch -d "@$(($(date +%s) - 90 * 60))" "$work/data/a.log"
before="$(date +%s)"
status=0
WINEDEBUG=+eventlog wine_in_prefix "$work/station/korvane.exe" --once \
  </dev/null >/dev/null 2>"$work/trace" || status=$?
after="$(date +%s)"
[ "$status" -eq 0 ] || fail "--once ended with status $status: $(cat "$work/trace")"

check_status_file "$golden_dir/STATIONW.fichiers" "$work/out/fichiers" "$version" "$before" "$after" 'K:\station\korvane.exe'

# The version of the resource opens the log, as the caption says it.
log="$work/station/korvane.log"
head -n 1 "$log" | tr -d '\r' | grep -qE "^[0-9-]{10} [0-9:.]{12}: \[100\] Ouverture Korvane Version ${version//./\\.}$" ||
  fail "the log does not open with the version: $(head -n 1 "$log")"
[ "$(tail -n 1 "$log" | tr -d '\r' | sed 's/.*\] //')" = "Fermeture Korvane" ] ||
  fail "the log does not end with the closing line"
LC_ALL=C grep -qF "$(printf 'fCheck_Nb_Files_Folder:R\xe9pertoire vide:K:\\data\r')" "$log" ||
  fail "the hidden files alone did not leave the folder empty"

# --- The event log --------------------------------------------------------------
# Wine traces each insertion string of an event in the class of its type:
# trace for information, warn for warning, err for error.
grep -qF 'RegisterEventSourceA ((null),"Korvane")' "$work/trace" ||
  fail "no event source registered under the program's title: $(grep -i event "$work/trace")"
events() { grep -c "^[0-9a-f]*:$1:eventlog:ReportEventW L\"" "$2" || true; }
lines="$(grep -c . "$log")"
[ "$(events trace "$work/trace")" -eq "$lines" ] ||
  fail "$lines log lines, $(events trace "$work/trace") information events"
[ "$(events err "$work/trace")" -eq 0 ] && [ "$(events warn "$work/trace")" -eq 0 ] ||
  fail "error or warning events in a run without errors"
grep -qE "^[0-9a-f]+:trace:eventlog:ReportEventW L\"[0-9-]{10} [0-9:.]{12}: \[100\] Ouverture Korvane Version ${version//./\\.}\"$" \
  "$work/trace" || fail "the opening line was not reported as it was logged"
# Text beyond ASCII: Wine shows the é of the description as \00e9.
grep -qF ': [250] FaireTest(Journaux \00e9t\00e9)"' "$work/trace" ||
  fail "the description was not reported in Windows-1252"

# A host without a configuration file: level 1, an error event.
status=0
WINEDEBUG=+eventlog wine_in_prefix "$work/station/korvane.exe" --once host=ABSENT \
  </dev/null >/dev/null 2>"$work/trace2" || status=$?
[ "$status" -eq 1 ] || fail "the run without a configuration file ended with status $status"
grep -qE '^[0-9a-f]+:err:eventlog:ReportEventW L".*: \[001\] Erreur: Fichier K:\\\\station\\\\ABSENT\.xml absent"$' \
  "$work/trace2" || fail "no error event: $(grep eventlog "$work/trace2")"
[ "$(events err "$work/trace2")" -eq 1 ] || fail "$(events err "$work/trace2") error events, not 1"

# --- --once --print -----------------------------------------------------------------
# The dry run prints the same bytes on standard output (no CR added before
# the file's CR LF) and leaves the published file as it was.
stamp="$(stat -c '%Y %s' "$work/out/fichiers")"
before="$(date +%s)"
status=0
wine_in_prefix "$work/station/korvane.exe" --once --print </dev/null >"$work/printed" \
  2>"$work/trace3" || status=$?
after="$(date +%s)"
[ "$status" -eq 0 ] || fail "--once --print ended with status $status: $(cat "$work/trace3")"
[ "$(head -n 1 "$work/printed")" = $'==> K:\\out\\fichiers <==\r' ] ||
  fail "the dry run's first line: $(head -n 1 "$work/printed" | od -c | head -n 3)"
tail -n +2 "$work/printed" >"$work/printed.fichiers"
check_status_file "$golden_dir/STATIONW.fichiers" "$work/printed.fichiers" "$version" "$before" "$after" 'K:\station\korvane.exe'
[ "$(stat -c '%Y %s' "$work/out/fichiers")" = "$stamp" ] || fail "the dry run touched the status file"
echo "PASS"
