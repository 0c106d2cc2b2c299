#!/usr/bin/env bash
# Cross-builds Korvane for 64-bit Windows into build-windows/ (or
# $KORVANE_WIN_BUILD_DIR): first the libraries it links
# (scripts/windows-deps.sh, cached outside the tree), then the project with
# cmake/mingw-w64-x86_64.cmake. Arguments name the targets to build; none
# builds everything: korvane.exe and the test programs (no benchmarks).
#   bash scripts/build-windows.sh             # all targets
#   bash scripts/build-windows.sh korvane     # korvane.exe only
# Tests then run under Wine through scripts/wine-run.sh:
#   ctest --test-dir build-windows
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KORVANE_WIN_BUILD_DIR:-${root}/build-windows}"
build_type="${KORVANE_BUILD_TYPE:-RelWithDebInfo}"
jobs="${KORVANE_JOBS:-2}"

prefix="$(bash "${root}/scripts/windows-deps.sh")"

# Another dependency prefix (a new compiler or library version) invalidates
# every path the previous configuration found: configure afresh then.
fresh=()
if [ -f "${build_dir}/CMakeCache.txt" ] &&
  ! grep -qxF "KORVANE_WIN_DEPS_PREFIX:PATH=${prefix}" "${build_dir}/CMakeCache.txt"; then
  fresh=(--fresh)
fi
cmake "${fresh[@]}" -S "$root" -B "$build_dir" \
  -DCMAKE_TOOLCHAIN_FILE="${root}/cmake/mingw-w64-x86_64.cmake" \
  -DKORVANE_WIN_DEPS_PREFIX:PATH="$prefix" \
  -DCMAKE_BUILD_TYPE="$build_type" -DKORVANE_BENCH=OFF

# Test discovery runs each test program as soon as it is linked: the Wine
# prefix is made beforehand, once, rather than by the first of them.
bash "${root}/scripts/wine-run.sh" --prefix-root "${build_dir}/wine" --init

# The only programs the build runs are the test programs, for discovery (each
# lists its tests): one that Wine ends before it writes a byte is run once
# more, as the tests themselves are (scripts/wine-run.sh). Without it, such a
# start-up fault of the emulator fails the whole build.
export KORVANE_WINE_RETRY_SILENT=1

targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build_dir" -j"$jobs" "${targets[@]}"
