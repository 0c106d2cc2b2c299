#!/usr/bin/env bash
# Demo: installs what is missing, builds the agent, prepares a run directory
# with the bundled demo configuration and a few sample files of varied ages
# and sizes, runs one tick of the agent there and shows the status files it
# wrote.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KORVANE_BUILD_DIR:-${root}/build}"
export KORVANE_BUILD_DIR="$build_dir"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" korvane
exe="${build_dir}/korvane"
if [ ! -x "$exe" ]; then
  echo "demo: the agent was not built: ${exe} is missing" >&2
  exit 1
fi

# The run directory holds what a station holds beside the agent: the
# executable, its settings file and the check configurations; out/ stands for
# the Big Brother client's external directory.
run="${build_dir}/demo-run"
files="${run}/files"
out="${run}/out"
rm -rf "$run"
mkdir -p "$out" "$files/logs" "$files/inbox" "$files/backup"
cp "$exe" "$run/korvane"
printf '[Config]\nhost=DEMO-STATION\ndir=%s\n' "$out" >"$run/korvane.ini"

escaped="$(printf '%s' "$files" | sed 's/[\\|&]/\\&/g')"
for config in all_clients.xml DEMO-STATION.xml; do
  sed "s|@DEMO_FILES@|${escaped}|g" "$root/demo/$config" >"$run/$config"
done

# sample NAME BYTES MINUTES_AGO
now="$(date +%s)"
sample() {
  head -c "$2" /dev/zero | tr '\0' 'x' >"$1"
  touch -d "@$((now - $3 * 60))" "$1"
}
sample "$files/logs/app1.log" 12000 2
sample "$files/logs/app2.log" 40000 30
sample "$files/logs/app3.log" 150000 120
sample "$files/logs/app4.log" 900 4320
sample "$files/logs/.hidden.log" 5000 10 # hidden: neither counted nor summed
mkdir -p "$files/logs/rotated.log"        # a directory: not counted either
sample "$files/logs/notes.txt" 300 60     # does not match the masks
sample "$files/inbox/order1.dat" 700 5
sample "$files/inbox/order2.dat" 1500 45
sample "$files/inbox/order3.dat" 2300 180
sample "$files/inbox/order4.dat" 3100 1440
sample "$files/backup/nightly.bak" 250000 1560

echo
echo "demo: sample files (modified, bytes, name) in ${files}"
(cd "$files" && find . -mindepth 2 \( -type d -printf '  %TY-%Tm-%Td %TH:%TM %8s %P/\n' \) \
  -o -printf '  %TY-%Tm-%Td %TH:%TM %8s %P\n' | sort -k4)

echo
echo "demo: running one tick in ${run}"
status=0
(cd "$run" && timeout 120 ./korvane --once </dev/null) || status=$?
if [ "$status" -ne 0 ]; then
  echo "demo: korvane --once ended with status ${status}" >&2
fi

# Status files are Windows-1252 text with CR LF line ends: shown here in the
# terminal's encoding, each CR LF drawn as ^M$ (and a bare LF as $).
shopt -s nullglob
written=("$out"/*)
if [ "${#written[@]}" -eq 0 ]; then
  echo "demo: no status file was written to ${out}" >&2
  exit 1
fi
for f in "${written[@]}"; do
  echo
  echo "=== status file $(basename "$f") (${f})"
  iconv -f WINDOWS-1252 -t UTF-8 "$f" | sed -e 's/\r$/^M/' -e 's/$/$/'
done
exit "$status"
