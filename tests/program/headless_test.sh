#!/usr/bin/env bash
# Runs a copy of the agent in scratch station directories: --once with and
# without settings and on hostile ground, the background agent stopped by
# SIGTERM and SIGINT, start-up errors (a damaged version record, a setting that
# holds a NUL byte), and stop requests that arrive during a tick.
# Usage: headless_test.sh KORVANE_EXE
set -euo pipefail

exe="$1"
here="$(dirname "${BASH_SOURCE[0]}")"
. "$here/../shell/scratch.sh"
. "$here/../shell/agent.sh"
agent_env=(-u DISPLAY)

# headless_station DIR: a station of one file test that logs to korvane.log.
headless_station() {
  station "$1" "$exe" HEADLESS headless "$(files_test "$1")"
  file_logger "$1"
}

# --once: start-up and one tick, status 0; the configuration is found beside
# the executable whatever the current directory.
headless_station "$work/once"
status=0
(cd / && env -u DISPLAY KORVANE_REGISTRY_FILE="$work/none.reg" "$work/once/korvane" --once) || status=$?
[ "$status" -eq 0 ] || fail "--once ended with status $status"
[ -f "$work/once/out/headless" ] || fail "--once published no status file"
grep -q "Fermeture Korvane" "$work/once/korvane.log" || fail "--once did not close"

# --once on hostile ground: a link to a file outside planted at the temporary
# name, a directory where a status file goes, a file dated past year 9999 (on
# tmpfs, which keeps such a date). Nothing is written outside the external
# directory, the status file that cannot take its place is logged with the
# system's reason, the checks still grade the odd file, and the status is 3.
headless_station "$work/hostile"
out="$work/hostile/out"
ln -s "$work/outside" "$out/headless.tmp"
mkdir "$out/blocked"
wide="$(mktemp -d /dev/shm/korvane-headless-XXXXXX 2>/dev/null || mktemp -d)"
at_exit rm -rf "$wide"
printf 'x' >"$wide/future.log"
touch -d @253402335000 "$wide/future.log"
# The groups after the first hold a test of their own: a group whose tests did
# not run is published only when the time of day enters a new 25-minute slot,
# which the first tick after midnight does not.
other="<Test Description=\"G\" type=\"10\"><Path>$work/hostile/data/*.log</Path></Test>"
printf '%s' "<r><OutputFile name=\"headless\">
<Test Description=\"F\" type=\"10\"><Path>$work/hostile/data/*.log</Path></Test>
<Test Description=\"Futur\" type=\"15\"><Filename>$wide/future.log</Filename><FileNotFoundIsError>1</FileNotFoundIsError></Test>
<Test Description=\"Recent\" type=\"10\"><Path MinMinutesOlderThanNow=\"60\">$wide/*.log</Path></Test>
</OutputFile><OutputFile name=\"blocked\">$other</OutputFile><OutputFile name=\"after\">$other</OutputFile></r>" >"$work/hostile/HEADLESS.xml"
status=0
(cd "$work/hostile" && env -u DISPLAY KORVANE_REGISTRY_FILE="$work/none.reg" ./korvane --once) || status=$?
[ "$status" -eq 3 ] || fail "hostile --once ended with status $status, not 3"
[ ! -e "$work/outside" ] && [ ! -L "$work/outside" ] || fail "the planted link was written through"
[ -f "$out/headless" ] && [ ! -L "$out/headless" ] || fail "headless was not published"
grep -q "FUTUR: $(echo "$wide" | tr a-z A-Z)/FUTURE.LOG: 0 MINUTES" "$out/headless" ||
  fail "the file of year 10000 is not 0 minutes old: $(cat "$out/headless")"
grep -q "^&.* RECENT->.*:  1 LIMITS" "$out/headless" || fail "the newest file is not counted"
[ -d "$out/blocked" ] || fail "the directory at a status file's name was replaced"
grep -q "Impossible de renommer le fichier $out/blocked.tmp en $out/blocked: [^ ]" \
  "$work/hostile/korvane.log" || fail "the status file left out of place was not logged"
[ -f "$out/after" ] || fail "the run did not go on after the status file left out of place"

# No settings and no Big Brother client: the message, no tick, status 1.
mkdir -p "$work/bare"
cp "$exe" "$work/bare/korvane"
status=0
(cd "$work/bare" && KORVANE_REGISTRY_FILE="$work/none.reg" ./korvane --once 2>"$work/bare/stderr") ||
  status=$?
[ "$status" -eq 1 ] || fail "without Big Brother the status is $status, not 1"
grep -qx "Pas de BigBrother d'installé" "$work/bare/stderr" || fail "no message: $(cat "$work/bare/stderr")"
[ ! -e "$work/bare/all_clients.xml" ] || fail "a tick ran without Big Brother"

# The background agent, without a display (no flag) or with --headless, ends
# cleanly on SIGTERM and on SIGINT after its first tick.
for run in "TERM:" "INT:--headless"; do
  sig="${run%%:*}"
  flag="${run#*:}"
  dir="$work/bg-$sig"
  headless_station "$dir"
  start_agent "$dir" $flag
  first_tick "$sig" "$dir/out/headless"
  stop_agent "$sig: the agent" "$sig"
  [ "$(last_logged "$dir/korvane.log")" = "Fermeture Korvane" ] ||
    fail "$sig: the log does not end with the closing line: $(tail -n 1 "$dir/korvane.log")"
done

# A damaged version record: start-up logs its error with the first step's
# marker and the agent ends with status 2, without a tick.
headless_station "$work/version"
# A record of the same size (13 numbers of 32 bits), so nothing else moves in
# the file, that does not begin with the signature.
head -c 52 /dev/zero >"$work/version.bin"
objcopy --update-section .korvane_version="$work/version.bin" "$exe" "$work/version/korvane"
status=0
(cd "$work/version" && env -u DISPLAY KORVANE_REGISTRY_FILE="$work/none.reg" ./korvane --once) ||
  status=$?
[ "$status" -eq 2 ] || fail "with a damaged version record the status is $status, not 2"
grep -q "FormCreate Error (Etape D[^ ]*but):Fixed file info not available[[:space:]]*$" "$work/version/korvane.log" ||
  fail "no start-up error line: $(cat "$work/version/korvane.log")"
[ ! -e "$work/version/out/headless" ] || fail "a tick ran after the start-up error"

# A NUL byte in a setting would cut the name the system sees (.../out/V, NUL,
# x is .../out/V to it): start-up refuses it, status 2, and the file at the cut
# name is left as it was.
headless_station "$work/nul"
printf 'keep' >"$work/nul/out/V"
printf '[Config]\nhost=HEADLESS\ndir=%s/V\0x\n' "$work/nul/out" >"$work/nul/korvane.ini"
status=0
(cd "$work/nul" && env -u DISPLAY KORVANE_REGISTRY_FILE="$work/none.reg" ./korvane --once) ||
  status=$?
[ "$status" -eq 2 ] || fail "with a NUL byte in dir the status is $status, not 2"
[ "$(cat "$work/nul/out/V")" = "keep" ] || fail "the file at the cut name was overwritten"
grep -q "FormCreate Error (Etape D[^ ]*but):Caract[^ ]* NUL refus[^ ]* dans \[Config\] dir de $work/nul/korvane.ini[[:space:]]*$" \
  "$work/nul/korvane.log" || fail "no refusal line: $(cat "$work/nul/korvane.log")"

# Stop requests that arrive during a tick let the tick finish: the agent then
# ends normally, status 0, the closing line in the file log, and the memory
# logger's lines written at exit. The tick is held here by strace, which
# delays the opening of the shared check file by 1.5 s. --once ends after its
# tick whatever came meanwhile; the background agent stops at its first wait,
# the further requests (SIGHUP among them) taken along.
memory_station() {
  headless_station "$1"
  file_logger "$1" '<Logger class="TMemoryLogger" NiveauMax="255" LogSpecifique="0"><FileName>.\memory.log</FileName><MaxLigne>10000</MaxLigne></Logger>'
}
for run in "--once:TERM" "--headless:TERM INT HUP" "--headless:HUP"; do
  flag="${run%%:*}"
  sigs="${run#*:}"
  dir="$work/during-${flag#--}-${sigs// /-}"
  memory_station "$dir"
  # (In the sanitizer run, the leak check cannot work under strace.)
  (cd "$dir" && exec env -u DISPLAY KORVANE_REGISTRY_FILE="$work/none.reg" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" strace -qq -o /dev/null \
    -P "$dir/all_clients.xml" -e trace=openat -e inject=openat:delay_enter=1500000 \
    ./korvane $flag) &
  strace_pid=$!
  wait_for 20 grep -q "Ouverture Korvane" "$dir/korvane.log" || fail "$run: no start"
  agent_pid="$(pgrep -P "$strace_pid" -x korvane)" || fail "$run: no agent under strace"
  for sig in $sigs; do kill "-$sig" "$agent_pid"; done
  sleep 0.2
  [ ! -f "$dir/out/headless" ] || fail "$run: the tick was not held"
  agent_pid="$strace_pid"
  agent_ended "$run: the agent"
  [ -f "$dir/out/headless" ] || fail "$run: the tick did not finish"
  [ "$(last_logged "$dir/korvane.log")" = "Fermeture Korvane" ] ||
    fail "$run: the log does not end with the closing line: $(tail -n 1 "$dir/korvane.log")"
  [ "$(last_logged "$dir/memory.log")" = "Fermeture Korvane" ] ||
    fail "$run: the memory logger's lines were lost: $(cat "$dir/memory.log" 2>&1)"
done
echo "PASS"
