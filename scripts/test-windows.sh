#!/usr/bin/env bash
# Cross-builds the Windows executable and its tests (scripts/build-windows.sh),
# runs every test under Wine, and builds the MSI package (scripts/package-msi.sh).
# The Linux-only peers (Dovecot) are not asked of the Windows tests: they skip
# the tests that need one. Ends with ctest's count as a plain "N passed, N
# failed" line, and ctest's status (a package that cannot be built fails it).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KORVANE_WIN_BUILD_DIR:-${root}/build-windows}"
export KORVANE_WIN_BUILD_DIR="$build_dir"

bash "$root/scripts/build-windows.sh"

status=0
ctest_log="${build_dir}/ctest.log"
junit="${build_dir}/ctest-junit.xml"
rm -f "$junit"
env -u KORVANE_PEERS_DIR ctest --test-dir "$build_dir" --output-on-failure -j2 --timeout 900 \
  --output-junit "$junit" </dev/null 2>&1 | tee "$ctest_log" || status=$?
# The MSI package and its debug information, left in build_dir/packages as the
# run's artifacts (the package test builds its own).
bash "$root/scripts/package-msi.sh" "$build_dir" >/dev/null || status=1
. "$root/tests/shell/ctest_count.sh"
if ctest_count "$junit"; then
  echo "${passed_n} passed, ${failed_n} failed"
elif [ "$status" -eq 0 ]; then
  status=1  # no count: the tests did not run
fi
exit "$status"
