# Sourced by the peer scripts: stop_by_pid DIR [TENTHS] stops the server whose
# process id DIR/pid holds, never a process found by its name. TERM first;
# KILL when it is still there after TENTHS tenths of a second (50 unless
# given). Nothing to do when no pid was written or the process is gone.
stop_by_pid() {
  local dir="$1" tenths="${2:-50}" pid
  [ -s "$dir/pid" ] || return 0
  pid="$(cat "$dir/pid")"
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 "$tenths"); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}
