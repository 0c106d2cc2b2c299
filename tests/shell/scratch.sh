# Sourced by the tests that run the real program: a scratch directory, $work,
# removed at exit with whatever the test started, whatever the outcome:
#   agent_pid        the program in the background (tests/shell/agent.sh sets
#                    it), stopped with $agent_exit_signal (KILL unless the test
#                    sets another) and waited for;
#   stop_at_exit PID another process (a virtual display, a service), stopped
#                    with TERM after the program;
#   at_exit CMD...   any other command, run once those have ended.
# fail TEXT...: "FAIL: TEXT" on standard error, then the files named by
# show_on_fail, and exit status 1. agent_ended, stop_agent: the program's end,
# which must be status 0. wait_for (tests/shell/wait_for.sh) comes with it.
. "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh"

work="$(mktemp -d)"
agent_pid=""
agent_exit_signal=KILL
exit_pids=()
exit_commands=()
fail_files=()

stop_at_exit() { exit_pids+=("$1"); }
at_exit() { exit_commands+=("$(printf '%q ' "$@")"); }

# show_on_fail LABEL FILE [ENCODING]: fail prints FILE, when there is one, each
# line after "  LABEL: ", converted from ENCODING (a log in Windows-1252).
show_on_fail() { fail_files+=("$1|$2|${3:-}"); }

fail() {
  local entry label file encoding
  echo "FAIL: $*" >&2
  for entry in "${fail_files[@]}"; do
    IFS='|' read -r label file encoding <<<"$entry"
    [ -f "$file" ] || continue
    if [ -n "$encoding" ]; then
      iconv -f "$encoding" -t UTF-8 "$file" | sed "s/^/  ${label}: /" >&2
    else
      sed "s/^/  ${label}: /" "$file" >&2
    fi
  done
  exit 1
}

scratch_cleanup() {
  local pid command
  if [ -n "$agent_pid" ]; then
    kill "-$agent_exit_signal" "$agent_pid" 2>/dev/null || true
    wait "$agent_pid" 2>/dev/null || true
  fi
  for pid in "${exit_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  for command in "${exit_commands[@]}"; do eval "$command" || true; done
  rm -rf "$work"
}
trap scratch_cleanup EXIT

# agent_ended WHO: waits for the program of agent_pid, which must end with
# status 0.
agent_ended() {
  local status=0
  wait "$agent_pid" || status=$?
  agent_pid=""
  [ "$status" -eq 0 ] || fail "$1 ended with status $status"
}

# stop_agent WHO [SIGNAL]: stops the program with SIGNAL (TERM), as agent_ended.
stop_agent() {
  kill "-${2:-TERM}" "$agent_pid"
  agent_ended "$1"
}

# last_logged LOG: the text of the last line of LOG, after its level.
last_logged() { tail -n 1 "$1" 2>/dev/null | tr -d '\r' | sed 's/.*\] //'; }
