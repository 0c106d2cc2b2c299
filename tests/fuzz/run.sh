#!/usr/bin/env bash
# Builds the fuzz targets with clang (tests/fuzz/CMakeLists.txt) and runs each
# for a bounded time from its seed corpus in tests/fuzz/corpus/TARGET. New
# inputs go to the build folder, never into the tree. A crash, a memory error,
# undefined behaviour, an input that runs longer than KORVANE_FUZZ_TIMEOUT
# seconds or takes more than 1 GiB fails the run; the input is kept in
# BUILD/fuzz/artifacts and can be replayed with "TARGET FILE". charset_check
# runs first: the targets must see the agent's Windows-1252 texts.
#   bash tests/fuzz/run.sh    (KORVANE_FUZZ_SECONDS=30 per target)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${KORVANE_BUILD_DIR:-${root}/build}/fuzz"
seconds="${KORVANE_FUZZ_SECONDS:-30}"
per_input="${KORVANE_FUZZ_TIMEOUT:-2}"
cxx="${KORVANE_FUZZ_CXX:-clang++-14}"
command -v "$cxx" >/dev/null || {
  echo "fuzz: $cxx is missing (scripts/packages.txt; bash scripts/install-deps.sh)" >&2
  exit 1
}

CXX="$cxx" cmake -S "$root/tests/fuzz" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"${KORVANE_JOBS:-2}" >/dev/null

"$build_dir/charset_check"

status=0
for seeds in "$root"/tests/fuzz/corpus/*/; do
  target="$(basename "$seeds")"
  found="$build_dir/corpus/$target"
  mkdir -p "$found" "$build_dir/artifacts"
  echo "fuzz: $target for ${seconds} s"
  if ! "$build_dir/${target}_fuzz" "$found" "$seeds" -max_total_time="$seconds" \
    -timeout="$per_input" -rss_limit_mb=1024 -malloc_limit_mb=256 -max_len=16384 \
    -artifact_prefix="$build_dir/artifacts/${target}-" -print_final_stats=1 \
    >"$build_dir/$target.log" 2>&1; then
    echo "fuzz: $target FAILED; its log follows" >&2
    tail -n 60 "$build_dir/$target.log" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units' "$build_dir/$target.log" | sed "s/^/fuzz: $target /" || true
  fi
done
exit "$status"
