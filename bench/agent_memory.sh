#!/usr/bin/env bash
# Memory of the real agent beside its baselines, all started in one run:
#   korvane --headless    the shipped executable on a copy of the demo station,
#                         idle after start-up and its first tick, then again
#                         after MINUTES more minutes (it ticks once a minute);
#   korvane --headless    the same on a delivery station: a copy of the demo
#   (delivery)            station that synchronises with a private reference
#                         service and forwards every status file by e-mail to
#                         the SMTP test peer and to that service, every tick;
#   sleep                 an idle process: the floor of any program;
#   korvane (window)      the same executable in its window on a private Xvfb
#                         display, at the same two times, with 60 clicks on Go
#                         in between;
#   minimal FLTK window   bench_fltk_minimal on the same display: the floor of
#                         a window.
# Resident (RSS) and proportional (PSS) sizes come from /proc/PID/smaps_rollup.
# PSS divides shared pages among the processes that map them, so it depends
# on what else runs; RSS does not, and the targets are set on it:
#   the idle headless agent at most 4 MiB resident, mapping no window library;
#   the delivery station within 0.5 MiB of the file-checks station;
#   the windowed agent within 0.5 MiB of the minimal window.
# Exits 1 when a target is missed.
#   bash bench/agent_memory.sh [MINUTES]   (default 2; KORVANE_BUILD_DIR picks
#   the build, AGENT_MEMORY_SKIP_BUILD=1 uses it as it is)
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
minutes="${1:-${AGENT_MEMORY_MINUTES:-2}}"
bench_build AGENT_MEMORY_SKIP_BUILD korvane korvane_view bench_fltk_minimal

work="$(mktemp -d)"
pids=()
xvfb_pid=""
cleanup() {
  local p
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in soapservice smtp; do
    [ -d "$work/peer-$p" ] && bash "$root/tests/peers/$p.sh" stop "$work/peer-$p" >/dev/null 2>&1
  done
  [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$root/tests/shell/wait_for.sh"

# demo_station DIR: what a station holds beside the agent, as the demo has it:
# the executable and its window module, the settings, the demo's two check
# configurations and their sample files of varied ages. No AppLogger.xml, as
# in the demo: the agent runs without loggers.
now="$(date +%s)"
demo_station() {
  local dir="$1" files="$1/files" escaped config
  mkdir -p "$dir/out" "$files/logs" "$files/inbox" "$files/backup"
  cp "$build_dir/korvane" "$build_dir/korvane_view.so" "$dir/"
  printf '[Config]\nhost=DEMO-STATION\ndir=%s\n' "$dir/out" >"$dir/korvane.ini"
  escaped="$(printf '%s' "$files" | sed 's/[\\|&]/\\&/g')"
  for config in all_clients.xml DEMO-STATION.xml; do
    sed "s|@DEMO_FILES@|${escaped}|g" "$root/demo/$config" >"$dir/$config"
  done
  # NAME BYTES MINUTES_AGO
  while read -r name bytes ago; do
    head -c "$bytes" /dev/zero | tr '\0' 'x' >"$files/$name"
    touch -d "@$((now - ago * 60))" "$files/$name"
  done <<'SAMPLES'
logs/app1.log 12000 2
logs/app2.log 40000 30
logs/app3.log 150000 120
logs/app4.log 900 4320
inbox/order1.dat 700 5
inbox/order2.dat 1500 45
inbox/order3.dat 2300 180
inbox/order4.dat 3100 1440
backup/nightly.bak 250000 1560
SAMPLES
}

# delivery_station DIR: a station as above whose shared configuration also
# forwards each status file by e-mail and to the service, and whose settings
# name the service and the e-mail addresses.
delivery_station() {
  local dir="$1"
  demo_station "$dir"
  sed -i "s|<Korvane>|<Korvane><ResultFileViaEmail SMTPSERVER=\"$KORVANE_SMTP_HOST\" SMTPPORT=\"$KORVANE_SMTP_PORT\"/><ResultFileViaWebService/>|" \
    "$dir/all_clients.xml"
  printf '[Delivery]\nConfigServiceHost=%s\nResultMailFrom=korvane@demo.test\nResultMailTo=bb@demo.test\n' \
    "$KORVANE_SOAP_HOST" >>"$dir/korvane.ini"
}

# The first tick has run when both status files of the demo are there.
published() { [ -f "$1/out/demo-fichiers" ] && [ -f "$1/out/demo-station" ]; }
# On a delivery station they have gone on to the service instead.
forwarded() { [ "$(ls "$KORVANE_SOAP_DIR/results" 2>/dev/null | wc -l)" -ge 2 ]; }

# mem PID: "RSS PSS" in kB.
mem() { awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} END {print r, p}' "/proc/$1/smaps_rollup"; }
# libs PID: the shared libraries the process maps, one a line.
libs() { awk '$6 ~ /\.so/ {n = $6; sub(/.*\//, "", n); print n}' "/proc/$1/maps" | sort -u; }

echo "preparing: Xvfb, two demo stations (headless, window), the baselines"
. "$root/tests/gui/xvfb.sh"
start_xvfb || { echo "no free display for Xvfb" >&2; exit 1; }

for p in soapservice smtp; do
  bash "$root/tests/peers/$p.sh" start "$work/peer-$p" >"$work/peer-$p.log" 2>&1 ||
    { echo "the $p peer did not start" >&2; cat "$work/peer-$p.log" >&2; exit 1; }
  set -a
  # shellcheck disable=SC1090
  . "$work/peer-$p/env"
  set +a
done

demo_station "$work/headless"
delivery_station "$work/delivery"
demo_station "$work/window"

sleep 3600 &
idle=$!
pids+=("$idle")
(cd "$work/headless" && exec env -u DISPLAY ./korvane --headless) &
headless=$!
pids+=("$headless")
(cd "$work/delivery" && exec env -u DISPLAY ./korvane --headless) &
delivery=$!
pids+=("$delivery")
(cd "$work/window" && exec ./korvane) &
windowed=$!
pids+=("$windowed")
"$build_dir/bench/bench_fltk_minimal" &
minimal=$!
pids+=("$minimal")

has_window() { xwininfo -root -tree | grep -qF "\"$1"; }
wait_for 30 published "$work/headless" || { echo "the headless agent published nothing" >&2; exit 1; }
wait_for 60 forwarded || { echo "the delivery station forwarded nothing" >&2; exit 1; }
wait_for 30 published "$work/window" || { echo "the windowed agent published nothing" >&2; exit 1; }
wait_for 30 has_window "Korvane Version" || { echo "the agent's window did not appear" >&2; exit 1; }
wait_for 30 has_window "FLTK baseline" || { echo "the minimal window did not appear" >&2; exit 1; }
sleep 2

names=("sleep (idle)" "korvane --headless" "minimal FLTK window" "korvane, window"
  "korvane, delivery")
procs=("$idle" "$headless" "$minimal" "$windowed" "$delivery")
declare -A first second
for i in "${!procs[@]}"; do first[$i]="$(mem "${procs[$i]}")"; done
headless_libs="$(libs "$headless")"
delivery_libs="$(libs "$delivery")"

echo "measured after start-up and the first tick; now ${minutes} minute(s) of ticks"
deadline=$(($(date +%s) + minutes * 60 + 5))
go_id="$(xwininfo -root -tree | awk '/"Korvane Version/ {print $1; exit}')"
for _ in $(seq 1 60); do
  xdotool mousemove --window "$go_id" 38 47 click 1
  sleep 0.2
done
left=$((deadline - $(date +%s)))
[ "$left" -le 0 ] || sleep "$left"
for i in "${!procs[@]}"; do
  kill -0 "${procs[$i]}" 2>/dev/null || { echo "${names[$i]} ended early" >&2; exit 1; }
  second[$i]="$(mem "${procs[$i]}")"
done

kib() { awk -v k="$1" 'BEGIN {printf "%.2f", k / 1024}'; }
echo
printf '%-22s %22s %22s\n' "" "after the first tick" "after ${minutes} min more"
printf '%-22s %10s %11s %10s %11s\n' "process" "RSS MiB" "PSS MiB" "RSS MiB" "PSS MiB"
for i in "${!procs[@]}"; do
  read -r r1 p1 <<<"${first[$i]}"
  read -r r2 p2 <<<"${second[$i]}"
  printf '%-22s %10s %11s %10s %11s\n' "${names[$i]}" "$(kib "$r1")" "$(kib "$p1")" "$(kib "$r2")" \
    "$(kib "$p2")"
done

echo
echo "shared libraries mapped by korvane --headless: $(wc -l <<<"$headless_libs")"
echo "  $(tr '\n' ' ' <<<"$headless_libs")"
echo "shared libraries mapped by the delivery station: $(wc -l <<<"$delivery_libs")"
echo "  $(tr '\n' ' ' <<<"$delivery_libs")"

missed=0
read -r h1 _ <<<"${first[1]}"
read -r h2 _ <<<"${second[1]}"
worst_headless=$((h1 > h2 ? h1 : h2))
read -r m2 _ <<<"${second[2]}"
read -r w2 _ <<<"${second[3]}"
read -r d1 _ <<<"${first[4]}"
read -r d2 _ <<<"${second[4]}"
worst_delivery=$((d1 > d2 ? d1 : d2))
echo
if [ "$worst_headless" -le 4096 ]; then
  echo "target met: idle headless agent $(kib "$worst_headless") MiB resident (at most 4)"
else
  echo "TARGET MISSED: idle headless agent $(kib "$worst_headless") MiB resident (at most 4)"
  missed=1
fi
if grep -qE '^lib(fltk|X|xcb)' <<<"$headless_libs"; then
  echo "TARGET MISSED: the headless agent maps window libraries"
  missed=1
else
  echo "target met: the headless agent maps no FLTK or X11 library"
fi
if [ $((w2 - m2)) -le 512 ]; then
  echo "target met: windowed agent $(kib $((w2 - m2))) MiB above the minimal window (at most 0.5)"
else
  echo "TARGET MISSED: windowed agent $(kib $((w2 - m2))) MiB above the minimal window (at most 0.5)"
  missed=1
fi
if [ $((worst_delivery - worst_headless)) -le 512 ]; then
  echo "target met: delivery station $(kib $((worst_delivery - worst_headless))) MiB above the file-checks station (at most 0.5)"
else
  echo "TARGET MISSED: delivery station $(kib $((worst_delivery - worst_headless))) MiB above the file-checks station (at most 0.5)"
  missed=1
fi
exit "$missed"
