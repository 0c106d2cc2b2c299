# Sourced by the benchmarks of the Linux agent: root (the checkout), build_dir
# (KORVANE_BUILD_DIR, or the checkout's build/; exported for scripts/build.sh),
# the stations of tests/shell/station.sh, and the helpers below. bench_name
# opens their messages.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KORVANE_BUILD_DIR:-${root}/build}"
export KORVANE_BUILD_DIR="$build_dir"
. "$root/tests/shell/station.sh"

# bench_build SKIP TARGET...: installs the missing packages and builds the
# TARGETs, unless the variable named SKIP is 1: the build is used as it is.
bench_build() {
  local skip="$1"
  shift
  [ "${!skip:-0}" != 1 ] || return 0
  bash "$root/scripts/install-deps.sh"
  bash "$root/scripts/build.sh" "$@"
}

# bench_fail TEXT...: "BENCH_NAME: TEXT" on standard error, exit status 1.
bench_fail() {
  echo "${bench_name}: $*" >&2
  exit 1
}

# once DIR: the command line, for sh -c and hyperfine, of korvane --once on the
# station in DIR, which never reads the registry file of the user who runs the
# benchmark; once_env, when set, holds words for env(1), run first.
once() { echo "cd '$1' && ${once_env:+env $once_env }KORVANE_REGISTRY_FILE='$work/none.reg' ./korvane --once"; }
