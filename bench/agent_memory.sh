#!/usr/bin/env bash
# Resident memory of the agent, side by side with baselines in one run:
#  - headless: bench_agent_memory runs start-up and an hour of one-minute
#    ticks (60, on a fake clock) on a copy of the demo configuration; the
#    baseline is an idle sleep(1) process;
#  - windowed: the real korvane in its window on a private Xvfb display, after
#    start-up and after 60 clicks on Go; the baseline is a minimal FLTK window.
#   bash bench/agent_memory.sh          (KORVANE_BUILD_DIR picks the build)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KORVANE_BUILD_DIR:-${root}/build}"
export KORVANE_BUILD_DIR="$build_dir"
if [ "${AGENT_MEMORY_SKIP_BUILD:-0}" != 1 ]; then
  bash "$root/scripts/install-deps.sh"
  bash "$root/scripts/build.sh" korvane bench_agent_memory bench_fltk_minimal
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  local i
  # Last started first, so the display goes after its clients.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A station like the demo's: its two configurations and sample files.
station="$work/station"
files="$station/files"
mkdir -p "$station/out" "$files/logs" "$files/inbox" "$files/backup"
escaped="$(printf '%s' "$files" | sed 's/[\\|&]/\\&/g')"
for config in all_clients.xml DEMO-STATION.xml; do
  sed "s|@DEMO_FILES@|${escaped}|g" "$root/demo/$config" >"$station/$config"
done
for name in logs/app1.log logs/app2.log inbox/order1.dat inbox/order2.dat backup/nightly.bak; do
  head -c 4000 /dev/zero >"$files/$name"
done
settings="$(printf '[Config]\nhost=DEMO-STATION\ndir=%s\n' "$station/out")"
printf '%s\n' "$settings" >"$station/bench_agent_memory.ini"
printf '%s\n' "$settings" >"$station/korvane.ini"

rss() { awk '/^(VmRSS|VmHWM):/ {printf "%s %6d kB   ", $1, $2}' "/proc/$1/status"; }

echo "== headless agent: start-up, then 60 one-minute ticks (fake clock)"
"$build_dir/bench/bench_agent_memory" "$station" 60
sleep 30 &
pids+=($!)
sleep 0.2
echo "baseline: idle sleep(1)       $(rss "$!")"

echo
echo "== windowed agent under Xvfb"
display=""
for n in $(seq 151 190); do
  [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X${n}" ] && break; sleep 0.1; done
  [ -e "/tmp/.X11-unix/X${n}" ] && display=":$n" && break
done
[ -n "$display" ] || { echo "no display for Xvfb" >&2; exit 1; }
export DISPLAY="$display"

cp "$build_dir/korvane" "$station/korvane"
(cd "$station" && exec ./korvane) &
agent=$!
pids+=($agent)
id=""
for _ in $(seq 1 100); do
  id="$(xwininfo -root -tree | awk '/"Korvane Version/ {print $1; exit}')"
  [ -n "$id" ] && break
  sleep 0.1
done
[ -n "$id" ] || { echo "the agent's window did not appear" >&2; exit 1; }
sleep 0.5
echo "korvane after start-up        $(rss "$agent")"
for _ in $(seq 1 60); do
  xdotool mousemove --window "$id" 38 47 click 1
  sleep 0.05
done
sleep 0.5
echo "korvane after 60 Go clicks    $(rss "$agent")"

"$build_dir/bench/bench_fltk_minimal" &
pids+=($!)
sleep 1
echo "baseline: minimal FLTK window $(rss "$!")"
