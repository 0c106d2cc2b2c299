# Sourced by the test scripts: ctest_count JUNIT sets passed_n and failed_n
# from the JUnit file that "ctest --output-junit JUNIT" wrote (its testsuite
# element's tests and failures; a skipped test counts as passed, as in ctest's
# own summary). Returns 1, leaving both at 0, when there is no such file: the
# tests did not run.
ctest_count() {
  local suite tests failures
  passed_n=0 failed_n=0
  [ -s "$1" ] || return 1
  # The element opens the file, its attributes one a line.
  suite="$(head -c 4096 "$1" | tr '\n\t' '  ' | grep -m 1 -o '<testsuite [^>]*>')" || return 1
  tests="$(sed -nE 's/.* tests="([0-9]+)".*/\1/p' <<<"$suite")"
  failures="$(sed -nE 's/.* failures="([0-9]+)".*/\1/p' <<<"$suite")"
  [ -n "$tests" ] && [ -n "$failures" ] || return 1
  failed_n="$failures"
  passed_n=$((tests - failures))
}
