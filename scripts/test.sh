#!/usr/bin/env bash
# Installs what is missing, builds everything, starts the real servers the
# integration tests talk to (tests/peers/*.sh), runs the whole test suite and
# exits with its status. The test runner's summary is the last thing printed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KORVANE_BUILD_DIR:-${root}/build}"
export KORVANE_BUILD_DIR="$build_dir"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

# --- Peers -------------------------------------------------------------------
# Each peer script is called as "NAME.sh start DIR" and "NAME.sh stop DIR" with
# a scratch directory of its own. "start" returns once the server is ready and
# leaves its process id in DIR/pid and, for the tests, KEY=value lines in
# DIR/env. Whatever happens, each started peer is stopped when this script
# ends, by the process id it recorded, never by name.
peers_root="${build_dir}/peers"
export KORVANE_PEERS_DIR="$peers_root"
started=()
peer_failed=0
peer_keys=()  # the settings the peers gave, as "env -u" arguments

. "$root/tests/shell/stop_by_pid.sh"
. "$root/tests/shell/ctest_count.sh"

stop_peers() {
  local name dir
  for name in "${started[@]+"${started[@]}"}"; do
    dir="${peers_root}/${name}"
    timeout 60 bash "${root}/tests/peers/${name}.sh" stop "$dir" >>"${dir}/peer.log" 2>&1 || true
    stop_by_pid "$dir" 100
  done
}
trap stop_peers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

shopt -s nullglob
for script in "${root}"/tests/peers/*.sh; do
  name="$(basename "$script" .sh)"
  dir="${peers_root}/${name}"
  rm -rf "$dir" && mkdir -p "$dir"
  started+=("$name")
  echo "test: starting peer ${name}"
  if ! timeout 300 bash "$script" start "$dir" >"${dir}/peer.log" 2>&1 </dev/null; then
    echo "test: peer ${name} did not start; its log follows" >&2
    sed 's/^/    /' "${dir}/peer.log" >&2
    peer_failed=1
    continue
  fi
  if [ -f "${dir}/env" ]; then
    while IFS='=' read -r key value; do
      case "$key" in '' | \#*) continue ;; esac
      export "${key}=${value}"
      peer_keys+=(-u "$key")
    done <"${dir}/env"
  fi
done
shopt -u nullglob

# --- Tests -------------------------------------------------------------------
# Every test is bounded, so that a stuck test ends the run instead of hanging it.
status=0
ctest_log="${build_dir}/ctest.log"
junit="${build_dir}/ctest-junit.xml"
rm -f "$junit"
ctest --test-dir "$build_dir" --output-on-failure -j2 --timeout 900 --output-junit "$junit" \
  </dev/null 2>&1 | tee "$ctest_log" || status=$?
ctest_count "$junit" || true
linux_line="Linux: ${passed_n} passed, ${failed_n} failed"
total_passed=$passed_n total_failed=$failed_n

# --- Sanitizers ----------------------------------------------------------------
# The whole Linux suite once more, built with the address and undefined-
# behaviour sanitizers into a folder of its own, against the same peers: a
# memory error, a leak or undefined behaviour anywhere fails its test
# (KORVANE_SKIP_SANITIZE=1 leaves it out). What checks the build's products
# rather than the code (the format check, the Debian package, the peers' own
# tests) runs once, above.
if [ "${KORVANE_SKIP_SANITIZE:-0}" != 1 ]; then
  sanitize_dir="${KORVANE_SANITIZE_BUILD_DIR:-${root}/build-sanitize}"
  sanitize_status=0
  KORVANE_BUILD_DIR="$sanitize_dir" KORVANE_SANITIZE=1 bash "$root/scripts/build.sh" ||
    sanitize_status=$?
  if [ "$sanitize_status" -eq 0 ]; then
    rm -f "$sanitize_dir/ctest-junit.xml"
    ASAN_OPTIONS="detect_leaks=1" \
      LSAN_OPTIONS="use_tls=0:suppressions=$root/tests/sanitize/leaks.supp:print_suppressions=0" \
      UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      ctest --test-dir "$sanitize_dir" --output-on-failure -j2 --timeout 900 \
      --label-exclude '^(format|package|peers)$' --output-junit "$sanitize_dir/ctest-junit.xml" \
      </dev/null 2>&1 | tee "$sanitize_dir/ctest.log" || sanitize_status=$?
  fi
  passed_n=0 failed_n=0
  ctest_count "$sanitize_dir/ctest-junit.xml" 2>/dev/null || true
  linux_line="${linux_line}; sanitizers: ${passed_n} passed, ${failed_n} failed"
  total_passed=$((total_passed + passed_n)) total_failed=$((total_failed + failed_n))
  if [ "$sanitize_status" -ne 0 ]; then
    status=1
    [ "$failed_n" -gt 0 ] || linux_line="${linux_line} (the sanitizer build or run failed)"
  fi
fi

# --- Fuzzing ------------------------------------------------------------------
# The readers of servers' answers fuzzed for a bounded time (tests/fuzz/run.sh);
# a finding counts as one failed test (KORVANE_SKIP_FUZZ=1 leaves it out).
if [ "${KORVANE_SKIP_FUZZ:-0}" != 1 ]; then
  if bash "$root/tests/fuzz/run.sh" </dev/null; then
    linux_line="${linux_line}; fuzzing passed"
    total_passed=$((total_passed + 1))
  else
    linux_line="${linux_line}; fuzzing FAILED"
    total_failed=$((total_failed + 1))
    status=1
  fi
fi

# The same sources built for Windows, their tests run under Wine
# (KORVANE_SKIP_WINDOWS=1 leaves them out).
windows_line=""
if [ "${KORVANE_SKIP_WINDOWS:-0}" != 1 ]; then
  win_build="${KORVANE_WIN_BUILD_DIR:-${root}/build-windows}"
  win_status=0
  # The peers run on Linux for the Linux tests; the Windows tests are not
  # given their settings, and skip what needs them.
  env "${peer_keys[@]+"${peer_keys[@]}"}" bash "$root/scripts/test-windows.sh" || win_status=$?
  ctest_count "${win_build}/ctest-junit.xml" || true
  windows_line="Windows (Wine): ${passed_n} passed, ${failed_n} failed"
  total_passed=$((total_passed + passed_n)) total_failed=$((total_failed + failed_n))
  if [ "$win_status" -ne 0 ]; then
    status=1
    [ "$failed_n" -gt 0 ] || windows_line="${windows_line} (the Windows build or test run failed)"
  fi
fi
echo "$linux_line"
[ -z "$windows_line" ] || echo "$windows_line"
echo "${total_passed} passed, ${total_failed} failed"
if [ "$status" -eq 0 ] && [ "$peer_failed" -ne 0 ]; then
  status=1
fi
exit "$status"
