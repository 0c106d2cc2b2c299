# Sourced by the tests that run the Linux agent, after tests/shell/scratch.sh:
# the agent started and its first tick awaited in a station of
# tests/shell/station.sh (sourced here). The agent never reads the registry
# file of the user who runs the tests: KORVANE_REGISTRY_FILE names a file that
# does not exist.
. "$(dirname "${BASH_SOURCE[0]}")/station.sh"

# start_agent DIR [ARGS...]: DIR/korvane ARGS in the background, in DIR, its
# standard error in DIR/stderr; agent_pid is its process id. The words of the
# array agent_env, when set, go to env(1) first (-u DISPLAY, DISPLAY=:97).
start_agent() {
  local dir="$1"
  shift
  (cd "$dir" && exec env ${agent_env[@]+"${agent_env[@]}"} KORVANE_REGISTRY_FILE="$work/none.reg" \
    ./korvane "$@" 2>"$dir/stderr") &
  agent_pid=$!
}

# first_tick WHO FILE [SECONDS]: waits up to SECONDS (20) for the status file
# FILE of the first tick.
first_tick() {
  wait_for "${3:-20}" test -f "$2" || fail "$1: the first tick published nothing"
}
