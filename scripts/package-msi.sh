#!/usr/bin/env bash
# Builds the Windows Installer package of Korvane from a Windows build folder
# (scripts/build-windows.sh), on Linux, with wixl and msibuild (msitools):
#   BUILD_DIR/packages/korvane-VERSION-x64.msi        the package
#   BUILD_DIR/packages/korvane-VERSION-x64-debug.zip  the debug information of
#       the shipped programs (FILE.debug, named by the debug link of FILE: put
#       it beside the installed program, or give it to the debugger)
# VERSION is the file version of korvane.exe's version resource (A.B.C.D), read
# from the file itself; KORVANE_PACKAGE_VERSION=A.B.C[.D] replaces it (a test
# package of another version: the program itself is not changed).
#
# Windows Installer compares the first three fields of a version only, so the
# package's ProductVersion is A.B.C, and a package of the same A.B.C replaces
# the installed one (same-version upgrade) rather than installing beside it:
# a build that changes only the fourth field replaces the installed program,
# and is not refused when it is older.
#
#   bash scripts/package-msi.sh [BUILD_DIR]     # default: build-windows
# KORVANE_PACKAGE_DIR names another folder for the package and the zip.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-${KORVANE_WIN_BUILD_DIR:-${root}/build-windows}}"
objcopy=x86_64-w64-mingw32-objcopy
python=/usr/bin/python3

say() { echo "package-msi: $*" >&2; }
die() {
  say "$*"
  exit 1
}

for tool in wixl msibuild msiinfo "$objcopy" "$python"; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/windows-packages.txt: run scripts/windows-deps.sh)"
done
# The files the package installs from the build.
programs=(korvane.exe korvane.com korvane_view.dll)
for file in "${programs[@]}"; do
  [ -f "${build_dir}/${file}" ] || die "no ${file} in ${build_dir}: build it first (scripts/build-windows.sh)"
done

out="${KORVANE_PACKAGE_DIR:-${build_dir}/packages}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
stage="$(mktemp -d "${out}/stage.XXXXXX")"
trap 'rm -rf "$stage"' EXIT

# --- The files, stripped on copies: the build keeps its own with their symbols --
for file in "${programs[@]}"; do cp "${build_dir}/${file}" "$stage/"; done
(cd "$stage" && OBJCOPY="$objcopy" bash "${root}/scripts/split-debug.sh" "${programs[@]}")
cp "${root}/packaging/samples/korvane.ini" "${root}/packaging/samples/AppLogger.xml" "$stage/"

# --- The version ------------------------------------------------------------------
version="${KORVANE_PACKAGE_VERSION:-$("$python" "${root}/scripts/pe-version.py" "${stage}/korvane.exe")}"
[[ "$version" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)(\.[0-9]+)?$ ]] ||
  die "version \"${version}\" is not A.B.C or A.B.C.D"
# Windows Installer's limits: 255.255.65535.
[ "${BASH_REMATCH[1]}" -le 255 ] && [ "${BASH_REMATCH[2]}" -le 255 ] && [ "${BASH_REMATCH[3]}" -le 65535 ] ||
  die "version ${version} is beyond Windows Installer's 255.255.65535"
product_version="${BASH_REMATCH[1]}.${BASH_REMATCH[2]}.${BASH_REMATCH[3]}"
msi="${out}/korvane-${version}-x64.msi"
debug_zip="${out}/korvane-${version}-x64-debug.zip"

# --- The package ------------------------------------------------------------------
rm -f "$msi" "$debug_zip"
# wixl takes the Source paths relative to the folder it runs in.
(cd "$stage" && wixl --arch x64 --define Version="$product_version" \
  --output "$msi" "${root}/packaging/windows/korvane.wxs") || die "wixl failed"

# What wixl cannot say, set in its tables:
# - the administrator's files (korvane.ini, AppLogger.xml): 64-bit (256),
#   Permanent (16: uninstall and upgrades leave them) and NeverOverwrite (128:
#   installed only when absent);
# - the Start-menu shortcut points at the file ([#korvane.exe]), not at the
#   feature: wixl makes every shortcut advertised, and starting an advertised
#   one reinstalls whatever of the feature is missing, a deleted korvane.ini
#   among them;
# - the same version is an upgrade too (Upgrade attributes 1 + 512: migrate
#   features, include the maximum). The Upgrade table's key holds the
#   attributes, so the row is replaced.
# msiinfo writes its rows with CR LF.
table() { msiinfo export "$msi" "$1" | tr -d '\r'; }
upgrade_code="$(table Property | awk -F'\t' '$1 == "UpgradeCode" { print $2 }')"
[ -n "$upgrade_code" ] || die "the package has no UpgradeCode"
sql() { msibuild "$msi" -q "$1" || die "msibuild failed: $1"; }
sql "UPDATE \`Component\` SET \`Attributes\` = 400 WHERE \`Component\` = 'Settings'"
sql "UPDATE \`Component\` SET \`Attributes\` = 400 WHERE \`Component\` = 'LoggerSettings'"
sql "UPDATE \`Shortcut\` SET \`Target\` = '[#korvane.exe]' WHERE \`Shortcut\` = 'StartMenuKorvane'"
sql "DELETE FROM \`Upgrade\` WHERE \`ActionProperty\` = 'WIX_UPGRADE_DETECTED'"
sql "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMax\`, \`Attributes\`, \`ActionProperty\`) VALUES ('${upgrade_code}', '${product_version}', 513, 'WIX_UPGRADE_DETECTED')"

# Read back: a table wixl named otherwise would have let an UPDATE change nothing.
row() { table "$1" | awk -F'\t' -v key="$2" -v col="$3" '$1 == key { print $col }'; }
[ "$(row Component Settings 4)" = 400 ] && [ "$(row Component LoggerSettings 4)" = 400 ] ||
  die "the settings' components are not permanent and never overwritten"
[ "$(row Shortcut StartMenuKorvane 5)" = "[#korvane.exe]" ] || die "the shortcut is still advertised"
table Upgrade | grep -qxF "$(printf '%s\t\t%s\t\t513\t\tWIX_UPGRADE_DETECTED' "$upgrade_code" "$product_version")" ||
  die "the same-version upgrade row is missing"

# --- The debug information, beside the package ---------------------------------------
(cd "$stage" && "$python" -m zipfile -c "$debug_zip" "${programs[@]/%/.debug}")

say "$(basename "$msi"): $(du -k "$msi" | cut -f1) KiB (ProductVersion ${product_version})"
say "$(basename "$debug_zip"): $(du -k "$debug_zip" | cut -f1) KiB"
echo "$msi"
