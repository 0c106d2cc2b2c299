#!/usr/bin/env bash
# Windows, under Wine: korvane.exe is a windowed program with a console
# companion, korvane.com, and it ends its own way when the session ends.
# - The subsystems: korvane.exe windowed (no console window at logon),
#   korvane.com a console program.
# - A batch file types "korvane": the command prompt finds korvane.com, which
#   runs korvane.exe and gives back its output, in order, on the console or
#   into a redirection, and its exit status.
# - The session ends (wineboot --end-session) while the agent runs without a
#   window and with its window: each writes its closing line and ends with 0.
# Usage: session_win32_test.sh KORVANE_EXE KORVANE_COM KORVANE_VIEW VERSION PREFIX_ROOT OBJDUMP
set -euo pipefail

exe="$1"
companion="$2"
view="$3"
version="$4"
prefix_root="$5"
objdump="$6"
here="$(dirname "${BASH_SOURCE[0]}")"
. "$here/../shell/scratch.sh"
. "$here/wine_station.sh"
show_on_fail log "$work/station/korvane.log" CP1252
show_on_fail console "$work/console.txt"

subsystem() { "$objdump" -p "$1" | sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p'; }
[ "$(subsystem "$exe")" = "(Windows GUI)" ] || fail "korvane.exe is not windowed: $(subsystem "$exe")"
[ "$(subsystem "$companion")" = "(Windows CUI)" ] ||
  fail "korvane.com is not a console program: $(subsystem "$companion")"

wine_station
mkdir -p "$work/station" "$work/out"
cp "$exe" "$companion" "$view" "$work/station/"
printf '[Config]\r\nhost=STATIONS\r\ndir=K:\\out\r\n' >"$work/station/korvane.ini"
printf '<r/>' >"$work/station/all_clients.xml"
cat >"$work/station/STATIONS.xml" <<'XML'
<Korvane><OutputFile name="fichiers"><Test Description="Journaux" type="10"><LimitYellow>1</LimitYellow><LimitRed>5</LimitRed><Path>K:\station\*.log</Path></Test></OutputFile></Korvane>
XML
cat >"$work/station/AppLogger.xml" <<'XML'
<Loggers Version="1.2"><AllStations><AllApplications>
<Logger class="TFileLogger" NiveauMax="255" LogSpecifique="0"><FileName>.\korvane.log</FileName></Logger>
</AllApplications></AllStations></Loggers>
XML

# --- The command prompt -------------------------------------------------------------
# One command a line, so that each status is read after its command ended.
printf '%s\r\n' '@echo off' 'cd /d K:\station' \
  'korvane --check-config absent.xml' 'echo status %ERRORLEVEL%' \
  'korvane --version > K:\version.txt' 'echo status %ERRORLEVEL%' \
  'korvane --once' 'echo status %ERRORLEVEL%' >"$work/commands.bat"
# Into a file, not a pipe: the Wine processes that the first program of the
# prefix starts keep their output open until the end of the prefix's session.
wine_in_prefix "$system32/cmd.exe" /c 'K:\commands.bat' </dev/null >"$work/console.raw" 2>&1 ||
  fail "the batch file ended with status $?: $(cat "$work/console.raw")"
tr -d '\r' <"$work/console.raw" >"$work/console.txt"
want="absent.xml:1:1: Fichier introuvable ou illisible
status 1
status 0
status 0"
[ "$(cat "$work/console.txt")" = "$want" ] || fail "the command prompt saw:
$(cat "$work/console.txt")
instead of:
$want"
[ "$(tr -d '\r' <"$work/version.txt")" = "korvane ${version}" ] ||
  fail "the redirected version: $(cat -A "$work/version.txt")"
[ -f "$work/out/fichiers" ] || fail "--once through the companion wrote no status file"

# --- The end of the session -----------------------------------------------------------
# end_session [OPTION]: the agent runs until its first tick has written the
# status file, then the session ends; the agent must write its closing line and
# end with status 0 within 30 s.
ended() { ! kill -0 "$1" 2>/dev/null; }
end_session() {
  rm -f "$work/station/korvane.log" "$work/out/fichiers"
  wine_in_prefix "$work/station/korvane.exe" "$@" </dev/null >/dev/null 2>&1 &
  agent_pid=$!
  wait_for 60 test -f "$work/out/fichiers" || fail "korvane.exe $* wrote no status file"
  wine_in_prefix "$system32/wineboot.exe" --end-session </dev/null >/dev/null 2>&1 ||
    fail "wineboot --end-session failed"
  wait_for 30 ended "$agent_pid" || fail "korvane.exe $* still runs 30 s after the end of the session"
  agent_ended "korvane.exe $*"
  [ "$(last_logged "$work/station/korvane.log")" = "Fermeture Korvane" ] ||
    fail "korvane.exe $* did not write its closing line"
}
end_session --headless
end_session
echo "PASS"
