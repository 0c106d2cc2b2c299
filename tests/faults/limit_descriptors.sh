#!/usr/bin/env bash
# limit_descriptors.sh EXE: in the running program EXE (found by the path of its
# executable in /proc, never by its name), lowers the limit on open
# descriptors to the number of its first socket: the descriptors it holds
# stay usable, and no new one can be opened, even once that socket is closed.
set -euo pipefail
for p in /proc/[0-9]*; do
  [ "$(readlink "$p/exe" 2>/dev/null)" = "$1" ] || continue
  first="$(for f in "$p"/fd/*; do
    [[ "$(readlink "$f" 2>/dev/null)" == socket:* ]] && echo "${f##*/}"
  done | sort -n | head -n 1)"
  [ -n "$first" ] || exit 1
  prlimit --pid "${p#/proc/}" --nofile="$first:$first"
done
