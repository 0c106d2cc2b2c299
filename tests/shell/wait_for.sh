# Shared by the shell tests. wait_for SECONDS COMMAND...: runs COMMAND every
# tenth of a second until it succeeds (0) or SECONDS have passed (1).
wait_for() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq 1 "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
