#!/usr/bin/env bash
# Checks that every C++ source of the tree is formatted with the project's
# .clang-format; lists the files that are not and exits 1. With --fix, formats
# them in place instead.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
  'bench/*.cpp' 'bench/*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One clang-format run over every file: it names each file that would change.
if ! out="$(clang-format --dry-run --Werror "${files[@]}" 2>&1)"; then
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$out" | cut -d: -f1 | sort -u |
    sed 's/$/: not formatted (bash scripts\/check-format.sh --fix)/'
  exit 1
fi
