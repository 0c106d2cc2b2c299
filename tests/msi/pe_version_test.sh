#!/usr/bin/env bash
# scripts/pe-version.py, which gives the MSI package its version, reads the
# file version of the version resources of the fixture programs that
# VersionResourceWin32_test.cpp reads through Windows, and fails, saying why,
# on a program without a version resource or without its fixed part.
# Usage: pe_version_test.sh FIXTURE_2_0_11_0 FIXTURE_10_2_0_315 FIXTURE_NONE FIXTURE_WITHOUT_FIXED_INFO
set -euo pipefail

here="$(dirname "${BASH_SOURCE[0]}")"
. "$here/../shell/scratch.sh"
reader="$here/../../scripts/pe-version.py"

read_version() { /usr/bin/python3 "$reader" "$1" 2>"$work/err"; }
for want in "$1 2.0.11.0" "$2 10.2.0.315"; do
  got="$(read_version "${want% *}")" || fail "$(basename "${want% *}"): $(cat "$work/err")"
  [ "$got" = "${want##* }" ] || fail "$(basename "${want% *}"): $got instead of ${want##* }"
done
for refused in "$3|no resources" "$4|the version resource has no fixed file information" "$reader|not a PE file"; do
  status=0
  read_version "${refused%|*}" >/dev/null || status=$?
  [ "$status" -eq 1 ] || fail "$(basename "${refused%|*}"): status $status, not 1"
  grep -qF "${refused#*|}" "$work/err" || fail "$(basename "${refused%|*}"): $(cat "$work/err")"
done
echo "PASS"
