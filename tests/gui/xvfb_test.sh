#!/usr/bin/env bash
# The display the window tests start keeps accepting clients while others come
# and go: short clients connect side by side, as the agent and the tests'
# polls do, and not one may be refused.
# Usage: xvfb_test.sh
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
start_xvfb || { echo "FAIL: no free display for Xvfb" >&2; exit 1; }

# clients N: connects N times in turn, printing one line per refusal.
clients() {
  for _ in $(seq 1 "$1"); do xwininfo -root >/dev/null 2>&1 || echo refused; done
}
refused="$( (clients 200 & clients 200 & wait) | wc -l)"
kill -TERM "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
[ "$refused" -eq 0 ] || { echo "FAIL: ${refused} of 400 connections refused" >&2; exit 1; }
echo "PASS"
