#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb display, stopped afterwards.
# Usage: with_xvfb.sh COMMAND [ARGS...]
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
start_xvfb || { echo "no free display for Xvfb" >&2; exit 1; }
"$@"
status=$?
kill -TERM "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit "$status"
