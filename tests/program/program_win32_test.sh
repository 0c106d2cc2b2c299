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
mkdir -p "$work/station" "$work/out" "$work/data/d.log"
cp "$exe" "$work/station/korvane.exe"
printf '<r/>' >"$work/station/all_clients.xml"
cat >"$work/station/AppLogger.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Loggers Version="1.2"><AllStations><AllApplications>
<Logger class="TFileLogger" NiveauMax="255" LogSpecifique="0"><FileName>.\korvane.log</FileName></Logger>
<Logger class="TWindowsEventLogger" NiveauMax="255" LogSpecifique="0"/>
</AllApplications></AllStations></Loggers>
XML
# Written in UTF-8 here, stored in Windows-1252 as the stations keep it.
iconv -f UTF-8 -t CP1252 >"$work/station/STATIONW.xml" <<'XML'
<?xml version="1.0" encoding="Windows-1252"?>
<Korvane>
  <OutputFile name="fichiers">
    <Test Description="Journaux été" type="10" PerfData="nb.cnt"><LimitYellow>1</LimitYellow><LimitRed>5</LimitRed><Path>K:\data\*.log</Path></Test>
    <Test Description="Taille" type="20" PerfData="taille.cnt"><LimitYellow>3</LimitYellow><LimitRed>5</LimitRed><Path>K:\data\*.log</Path></Test>
    <Test Description="Cachés" type="10"><LimitYellow>0</LimitYellow><LimitRed>1</LimitRed><Path>K:\data\h*.log</Path></Test>
    <Test Description="Anciens" type="10"><LimitYellow>1</LimitYellow><LimitRed>2</LimitRed><Path MaxMinutesOlderThanNow="60">K:\data\*.log</Path></Test>
    <Test Description="Age" type="15"><LimitYellow>120</LimitYellow><LimitRed>240</LimitRed><Filename>K:\data\a.log</Filename><FileNotFoundIsError>1</FileNotFoundIsError></Test>
  </OutputFile>
</Korvane>
XML

# Two files count: a.log (1500 bytes, 90 minutes old) and the read-only r.log
# (700 bytes); the hidden, the system and the hidden system file of 1000 bytes
# each and the folder d.log do not.
bytes() { head -c "$2" /dev/zero | tr '\0' x >"$work/data/$1"; }
bytes a.log 1500
bytes r.log 700
bytes h.log 1000
bytes s.log 1000
bytes hs.log 1000
# One attribute a call: Wine's attrib keeps only the last of several.
for set in "+r r.log" "+h h.log" "+s s.log" "+h hs.log" "+s hs.log"; do
  wine_in_prefix "$system32/attrib.exe" ${set% *} "K:\\data\\${set#* }" >/dev/null
done
# attrib's columns, as letters in alphabetical order: "AHS K:\data\hs.log".
attributes="$(wine_in_prefix "$system32/attrib.exe" 'K:\data\*.log' | tr -d '\r' |
  while read -r line; do
    flags="${line%%K:*}"
    echo "$(grep -o '[A-Z]' <<<"$flags" | sort | tr -d '\n') K:${line#*K:}"
  done)"
for want in "A K:\\data\\a.log" "AR K:\\data\\r.log" "AH K:\\data\\h.log" "AS K:\\data\\s.log" \
  "AHS K:\\data\\hs.log"; do
  grep -qxF "$want" <<<"$attributes" || fail "attributes not set (\"$want\"): $attributes"
done

# --- --once -------------------------------------------------------------------------
touch -d "@$(($(date +%s) - 90 * 60))" "$work/data/a.log"
before="$(date +%s)"
status=0
WINEDEBUG=+eventlog wine_in_prefix "$work/station/korvane.exe" --once \
  </dev/null >/dev/null 2>"$work/trace" || status=$?
after="$(date +%s)"
[ "$status" -eq 0 ] || fail "--once ended with status $status: $(cat "$work/trace")"

# The status file, byte for byte; its header carries the time it was made.
status_file="$work/out/fichiers"
[ -f "$status_file" ] || fail "no status file in K:\\out: $(ls -R "$work/out")"
header="$(head -n 1 "$status_file" | tr -d '\r')"
made="${header#STATIONW:* }"
[[ "$made" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] ||
  fail "header \"$header\" does not end in a date-time"
made_at="$(date -d "$made" +%s)"
[ "$made_at" -ge $((before - 1)) ] && [ "$made_at" -le $((after + 1)) ] ||
  fail "header time $made is not the time of the run"
sed -e "s/@NOW@/${made}/" -e "s/@VERSION@/${version}/" "$golden_dir/STATIONW.fichiers" >"$work/want"
cmp -s "$status_file" "$work/want" ||
  fail "the status file differs from the golden one:
$(diff <(iconv -f CP1252 -t UTF-8 "$work/want" | cat -A) <(iconv -f CP1252 -t UTF-8 "$status_file" | cat -A))"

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
echo "PASS"
