#!/usr/bin/env bash
# Configures and builds Korvane, optimised with debug information, into build/
# (or $KORVANE_BUILD_DIR). Arguments name the targets to build; none builds
# everything, tests and benchmarks included.
#   bash scripts/build.sh            # all targets
#   bash scripts/build.sh korvane    # the agent only
# KORVANE_SANITIZE=1 builds with the address and undefined-behaviour
# sanitizers, without the benchmarks (give it a build folder of its own).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KORVANE_BUILD_DIR:-${root}/build}"
build_type="${KORVANE_BUILD_TYPE:-RelWithDebInfo}"
jobs="${KORVANE_JOBS:-2}"

options=()
if [ "${KORVANE_SANITIZE:-0}" = 1 ]; then
  options+=(-DKORVANE_SANITIZE=ON -DKORVANE_BENCH=OFF)
fi

cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" "${options[@]+"${options[@]}"}"

targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build_dir" -j"$jobs" "${targets[@]}"
