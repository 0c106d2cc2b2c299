#!/usr/bin/env bash
# Directory-scan benchmark: the agent's type-10 (file count) and type-20 (total
# size) checks on a directory of 200,000 small files, timed side by side with
# find(1) giving the same figures, in one hyperfine run.
#   bash bench/dirscan.sh            # 200,000 files, data kept for the next run
#   DIRSCAN_FILES=50000 DIRSCAN_KEEP=0 bash bench/dirscan.sh
#   (DIRSCAN_RUNS=10 runs each; DIRSCAN_SKIP_BUILD=1 uses the build as it is)
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_name=dirscan
files="${DIRSCAN_FILES:-200000}"
keep="${DIRSCAN_KEEP:-1}"
runs="${DIRSCAN_RUNS:-10}"
mask='*.log'

bench_build DIRSCAN_SKIP_BUILD bench_dirscan
bench="${build_dir}/bench/bench_dirscan"

# The data lie on the local disk under the build directory. Three names in four
# match the mask, so the scan also has names to skip; sizes run from 0 to 3999
# bytes. A finished set is marked and reused, since writing it takes a while.
data="${build_dir}/bench-data/dirscan-${files}"
if [ ! -e "${data}.complete" ]; then
  echo "dirscan: creating ${files} files in ${data}"
  rm -rf "$data" && mkdir -p "$data"
  for ((i = 0; i < files; i++)); do
    if ((i % 4 == 3)); then ext=tmp; else ext=log; fi
    printf '%*s' $(((i * 7919) % 4000)) '' >"${data}/file${i}.${ext}"
  done
  touch "${data}.complete"
fi
if [ "$keep" = 0 ]; then
  trap 'rm -rf "$data" "${data}.complete"' EXIT
fi

find_count="find '$data' -maxdepth 1 -type f -name '$mask' | wc -l"
find_size="find '$data' -maxdepth 1 -type f -name '$mask' -printf '%s\n' | awk '{ s += \$1 } END { print int(s / 1000) }'"

# Both sides must measure the same thing before their times mean anything.
k_count="$("$bench" count "$data" "$mask")"
f_count="$(sh -c "$find_count")"
k_size="$("$bench" size "$data" "$mask")"
f_size="$(sh -c "$find_size")"
echo "dirscan: count korvane=${k_count} find=${f_count}; size KO korvane=${k_size} find=${f_size}"
[ "$k_count" = "$f_count" ] && [ "$k_size" = "$f_size" ] || bench_fail "the figures differ; no timing"

csv="${build_dir}/bench-data/dirscan.csv"
hyperfine --style basic --warmup 2 --runs "$runs" --export-csv "$csv" \
  -n korvane-count "'$bench' count '$data' '$mask'" \
  -n find-count "$find_count" \
  -n korvane-size "'$bench' size '$data' '$mask'" \
  -n find-size "$find_size" \
  -n du-all "du -s --apparent-size '$data'"

# Table of mean times in ms and the ratio of each korvane row to the find row
# that measures the same figure (above 1: korvane is slower). du, which reads
# the size of every entry without a mask, is shown as the floor of a full scan.
echo
echo "Directory scan, ${files} files, mask ${mask}, ${runs} runs each (warm cache)"
awk -F, 'NR > 1 { mean[$1] = $2 * 1000; sd[$1] = $3 * 1000; order[++n] = $1 }
  END {
    printf "%-15s %12s %10s %8s\n", "command", "mean ms", "+/- ms", "ratio"
    for (i = 1; i <= n; i++) {
      c = order[i]; base = c; sub(/^korvane-/, "find-", base)
      printf "%-15s %12.1f %10.1f %8.2f\n", c, mean[c], sd[c], mean[c] / mean[base]
    }
  }' "$csv"
