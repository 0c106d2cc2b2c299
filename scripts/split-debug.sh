#!/usr/bin/env bash
# Strips shipped program files and keeps their debug information beside them:
# for each FILE, FILE.debug holds the debug sections and FILE itself is
# stripped and names FILE.debug in its .gnu_debuglink section, which gdb
# follows (from the same folder or from /usr/lib/debug/<folder of FILE>) to
# read a crash dump or attach to a running agent with full symbols.
#   OBJCOPY=x86_64-w64-mingw32-objcopy bash scripts/split-debug.sh korvane.exe korvane_view.dll
set -euo pipefail

objcopy="${OBJCOPY:-objcopy}"
for file in "$@"; do
  debug="${file}.debug"
  "$objcopy" --only-keep-debug "$file" "$debug"
  chmod -x "$debug"
  # Only the debug sections and the symbols the program does not need go:
  # the symbols a module resolves against the executable stay exported.
  "$objcopy" --strip-debug --strip-unneeded "$file"
  # The link is made from the folder of the debug file, so that it records
  # the bare file name, whichever folder the program is installed into.
  (cd "$(dirname "$debug")" && "$objcopy" --add-gnu-debuglink="$(basename "$debug")" "$(basename "$file")")
done
