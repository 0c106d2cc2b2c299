#!/usr/bin/env bash
# Windows, under Wine: the MSI package of scripts/package-msi.sh, as an
# administrator's deployment tool uses it (msiexec /qn):
# - install: the files in "Program Files\Korvane", the stripped programs of the
#   package (korvane.com giving korvane.exe's version), the samples, the Log
#   folder, the Start-menu shortcut, the start at logon (Run value) and the
#   "Add or remove programs" entry, of the version of korvane.exe's version
#   resource;
# - the installed korvane.exe --once, with host and dir written into the
#   installed korvane.ini, writes the golden status file, and logs into Log\
#   as the sample AppLogger.xml says;
# - an upgrade to a higher version replaces the program and keeps the changed
#   korvane.ini and AppLogger.xml, the configurations and the logs; the lower
#   version is then refused, and a rebuild that changes the fourth field only
#   replaces the program too;
# - uninstall removes the program, the shortcut, the Run value and the entry,
#   and leaves the settings, the configurations and Log\ with its files;
# - INSTALLDIR installs elsewhere, and keeps the korvane.ini found there.
# The packages are built here, from the build folder's programs, into the
# scratch folder; the Wine prefix is a new one of the scratch folder, so that
# no installation reaches another test, nor outlives this one.
# Usage: msi_win32_test.sh BUILD_DIR VERSION GOLDEN_DIR
set -euo pipefail

build_dir="$1"
version="$2"
golden_dir="$3"
here="$(dirname "${BASH_SOURCE[0]}")"
root="$(cd "$here/../.." && pwd)"
. "$here/../shell/scratch.sh"
prefix_root="$work/wine"
. "$here/../program/wine_station.sh"

# --- Two packages: the program's version, and a higher one --------------------
# The version resource says A.B.C.D; Windows Installer's version is A.B.C.
IFS=. read -r major minor patch _ <<<"$version"
first_version="${major}.${minor}.${patch}"
higher_version="${major}.${minor}.$((patch + 1))"
package() {
  KORVANE_PACKAGE_DIR="$work/packages" bash "$root/scripts/package-msi.sh" "$build_dir" \
    >/dev/null 2>"$work/package.log" || fail "package-msi.sh failed: $(cat "$work/package.log")"
}
package
KORVANE_PACKAGE_VERSION="$higher_version" package
# A rebuild that changes only the fourth field, which Windows Installer does
# not compare.
KORVANE_PACKAGE_VERSION="${higher_version}.9" package
first="$work/packages/korvane-${version}-x64.msi"
higher="$work/packages/korvane-${higher_version}-x64.msi"
rebuild="$work/packages/korvane-${higher_version}.9-x64.msi"
[ -f "$first" ] && [ -f "$higher" ] && [ -f "$rebuild" ] || fail "packages missing: $(ls "$work/packages")"
debug_files="$(/usr/bin/python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' \
  "$work/packages/korvane-${version}-x64-debug.zip")"
[ "$debug_files" = "$(printf 'korvane.exe.debug\nkorvane.com.debug\nkorvane_view.dll.debug')" ] ||
  fail "the debug zip holds: $debug_files"
# The files as the packages hold them, to compare the installed ones with
# (stripping stamps the time into the program: each package's differs).
msiextract -C "$work/first" "$first" >/dev/null
msiextract -C "$work/higher" "$higher" >/dev/null
msiextract -C "$work/rebuild" "$rebuild" >/dev/null
contents="$work/first/Korvane"
[ -f "$contents/korvane.exe" ] || fail "no korvane.exe in the package: $(find "$work/first")"
sections() { x86_64-w64-mingw32-objdump -h "$1" | awk '{ print $2 }'; }
packaged="$(sections "$contents/korvane.exe")"
grep -qx '\.debug_info' <<<"$packaged" && fail "the packaged korvane.exe is not stripped"
grep -qx '\.gnu_debuglink' <<<"$packaged" || fail "the packaged korvane.exe has no debug link"
grep -qx '\.debug_info' <<<"$(sections "$build_dir/korvane.exe")" ||
  fail "the build's own korvane.exe lost its debug information"

# --- The station -------------------------------------------------------------
wine_station
msiexec() {
  local log="$1"
  shift
  wine_in_prefix "$system32/msiexec.exe" "$@" /qn /l*v "K:\\${log}" </dev/null >/dev/null
}
reg_query() { wine_in_prefix "$system32/reg.exe" query "$@" 2>/dev/null | tr -d '\r'; }
installed="$prefix_root/null/drive_c/Program Files/Korvane"
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
shortcuts() {
  find "$prefix_root/null/drive_c/ProgramData/Microsoft/Windows/Start Menu" \
    "$prefix_root/null/drive_c/users" -name Korvane.lnk 2>/dev/null || true
}
# The "Add or remove programs" entries named Korvane: "VERSION PUBLISHER NOMODIFY".
entries() {
  reg_query "$uninstall_key" /s | awk '
    /^HKEY/ { if (name == "Korvane") print version, publisher, nomodify; name = version = publisher = nomodify = "" }
    $1 == "DisplayName" { name = $3 }
    $1 == "DisplayVersion" { version = $3 }
    $1 == "Publisher" { publisher = $3 }
    $1 == "NoModify" { nomodify = $3 }
    END { if (name == "Korvane") print version, publisher, nomodify }'
}
show_log() { tail -n 40 "$work/$1" | tr -d '\r'; }

# --- Install -----------------------------------------------------------------
status=0
msiexec install.log /i 'K:\packages\'"$(basename "$first")" || status=$?
[ "$status" -eq 0 ] || fail "install ended with status $status: $(show_log install.log)"
for file in korvane.exe korvane.com korvane_view.dll; do
  cmp -s "$installed/$file" "$contents/$file" || fail "$file is not the package's"
done
cmp -s "$installed/korvane.ini" "$root/packaging/samples/korvane.ini" || fail "korvane.ini is not the sample"
cmp -s "$installed/AppLogger.xml" "$root/packaging/samples/AppLogger.xml" || fail "AppLogger.xml is not the sample"
[ -d "$installed/Log" ] || fail "no Log folder: $(ls "$installed")"
run_value='    Korvane    REG_SZ    "C:\Program Files\Korvane\korvane.exe"'
grep -qxF "$run_value" <<<"$(reg_query "$run_key" /v Korvane)" ||
  fail "no start at logon: $(reg_query "$run_key")"
# Wine puts the shortcut of a per-machine package in the installing user's
# menu, Windows in every user's: either is taken, once.
[ "$(shortcuts | wc -l)" -eq 1 ] || fail "not one shortcut: $(shortcuts)"
LC_ALL=C grep -qaF 'C:\Program Files\Korvane\korvane.exe' "$(shortcuts)" ||
  fail "the shortcut does not start the installed korvane.exe"
# Not advertised: Windows starts an advertised shortcut through Windows
# Installer, which first reinstalls whatever of the feature is missing (a
# korvane.ini the administrator deleted). Wine makes both kinds alike: the
# package's table tells.
shortcut_target="$(msiinfo export "$first" Shortcut | tr -d '\r' | awk -F'\t' '$1 == "StartMenuKorvane" { print $5 }')"
[ "$shortcut_target" = '[#korvane.exe]' ] || fail "the shortcut's target is \"$shortcut_target\", not the file"
[ "$(entries)" = "$first_version Korvane 0x1" ] || fail "programs entry: \"$(entries)\""
# The console companion runs the installed korvane.exe and gives back its output.
status=0
companion="$(wine_in_prefix "$installed/korvane.com" --version </dev/null 2>&1)" || status=$?
[ "$status" -eq 0 ] && [ "$(tr -d '\r' <<<"$companion")" = "korvane $version" ] ||
  fail "the installed korvane.com --version gave status $status and \"$companion\""

# --- The installed program, --once ---------------------------------------------
# host and dir in the installed korvane.ini: the administrator's change that
# upgrades keep. The file logger of AppLogger.xml raised to 255: another one.
LC_ALL=C sed -i -e 's/^host=$/host=STATIONW/' -e 's/^dir=$/dir=K:\\out/' "$installed/korvane.ini"
LC_ALL=C sed -i 's/"TFileLogger" NiveauMax="100"/"TFileLogger" NiveauMax="255"/' "$installed/AppLogger.xml"
cmp -s "$installed/korvane.ini" "$root/packaging/samples/korvane.ini" && fail "korvane.ini unchanged"
cmp -s "$installed/AppLogger.xml" "$root/packaging/samples/AppLogger.xml" && fail "AppLogger.xml unchanged"
cp "$installed/korvane.ini" "$work/korvane.ini.changed"
cp "$installed/AppLogger.xml" "$work/AppLogger.xml.changed"
printf '<r/>' >"$installed/all_clients.xml"
station_fichiers "$installed"
touch -d "@$(($(date +%s) - 90 * 60))" "$work/data/a.log"
before="$(date +%s)"
status=0
wine_in_prefix "$installed/korvane.exe" --once </dev/null >"$work/once.out" 2>&1 || status=$?
after="$(date +%s)"
[ "$status" -eq 0 ] || fail "--once ended with status $status: $(cat "$work/once.out")"
check_status_file "$golden_dir/STATIONW.fichiers" "$work/out/fichiers" "$version" "$before" "$after" \
  'C:\Program Files\Korvane\korvane.exe'
logs=("$installed"/Log/korvane_*.log)
[ -f "${logs[0]}" ] || fail "no log in Log\\: $(ls "$installed/Log")"
# Level 200 lines: the file logger took the changed AppLogger.xml.
grep -q ': \[200\] ' "${logs[0]}" || fail "no level-200 line in $(basename "${logs[0]}")"
kept=(korvane.ini AppLogger.xml all_clients.xml STATIONW.xml "Log/$(basename "${logs[0]}")")
for file in "${kept[@]}"; do cp "$installed/$file" "$work/$(basename "$file").before"; done

# --- Upgrade -----------------------------------------------------------------
# A byte added to the installed program: the upgrade must put the package's back.
printf 'x' >>"$installed/korvane.exe"
status=0
msiexec upgrade.log /i 'K:\packages\'"$(basename "$higher")" || status=$?
[ "$status" -eq 0 ] || fail "upgrade ended with status $status: $(show_log upgrade.log)"
cmp -s "$installed/korvane.exe" "$work/higher/Korvane/korvane.exe" || fail "the upgrade did not replace korvane.exe"
for file in "${kept[@]}"; do
  cmp -s "$installed/$file" "$work/$(basename "$file").before" || fail "the upgrade changed $file"
done
[ "$(entries)" = "$higher_version Korvane 0x1" ] || fail "programs entries after the upgrade: \"$(entries)\""
grep -qxF "$run_value" <<<"$(reg_query "$run_key" /v Korvane)" || fail "no start at logon after the upgrade"
[ "$(shortcuts | wc -l)" -eq 1 ] || fail "not one shortcut after the upgrade: $(shortcuts)"

# --- The lower version is refused --------------------------------------------
# By the launch condition on the downgrade that FindRelatedProducts detects,
# with Windows Installer's ERROR_INSTALL_FAILURE, 1603 (67 modulo 256 as Wine
# ends). Wine shows no launch condition's message to a silent installation, nor
# logs it: the package's own table gives it.
status=0
WINEDEBUG=err+msi msiexec downgrade.log /i 'K:\packages\'"$(basename "$first")" 2>"$work/downgrade.err" || status=$?
[ "$status" -eq 67 ] || fail "the lower version ended with status $status, not 1603: $(show_log downgrade.log)"
grep -q '^Property(S): WIX_DOWNGRADE_DETECTED = {' "$work/downgrade.log" ||
  fail "the higher version was not detected: $(show_log downgrade.log)"
grep -qF 'Execution halted, action L"LaunchConditions" returned 1603' "$work/downgrade.err" ||
  fail "the refusal was not the launch condition: $(cat "$work/downgrade.err")"
grep -qxF "$(printf 'NOT WIX_DOWNGRADE_DETECTED\tUne version plus récente de Korvane est déjà installée : installation annulée.')" \
  <<<"$(msiinfo export "$first" LaunchCondition | tr -d '\r')" ||
  fail "no refusal message: $(msiinfo export "$first" LaunchCondition)"
[ "$(entries)" = "$higher_version Korvane 0x1" ] || fail "programs entries after the refusal: \"$(entries)\""
cmp -s "$installed/korvane.exe" "$work/higher/Korvane/korvane.exe" || fail "the refused package changed korvane.exe"

# --- A rebuild of the same version replaces it ---------------------------------
status=0
msiexec rebuild.log /i 'K:\packages\'"$(basename "$rebuild")" || status=$?
[ "$status" -eq 0 ] || fail "the rebuild ended with status $status: $(show_log rebuild.log)"
cmp -s "$installed/korvane.exe" "$work/rebuild/Korvane/korvane.exe" || fail "the rebuild did not replace korvane.exe"
[ "$(entries)" = "$higher_version Korvane 0x1" ] || fail "programs entries after the rebuild: \"$(entries)\""

# --- Uninstall ---------------------------------------------------------------
status=0
msiexec uninstall.log /x 'K:\packages\'"$(basename "$rebuild")" || status=$?
[ "$status" -eq 0 ] || fail "uninstall ended with status $status: $(show_log uninstall.log)"
for file in korvane.exe korvane.com korvane_view.dll; do
  [ ! -e "$installed/$file" ] || fail "uninstall left $file"
done
[ -z "$(shortcuts)" ] || fail "uninstall left the shortcut: $(shortcuts)"
grep -q Korvane <<<"$(reg_query "$run_key" /v Korvane)" && fail "uninstall left the start at logon"
[ -z "$(entries)" ] || fail "uninstall left the programs entry: $(entries)"
for file in "${kept[@]}"; do
  cmp -s "$installed/$file" "$work/$(basename "$file").before" || fail "uninstall removed or changed $file"
done

# --- Elsewhere, over settings a deployment put there first -------------------
mkdir -p "$work/agent"
printf '[Config]\r\nhost=PRESET\r\n' >"$work/agent/korvane.ini"
cp "$work/agent/korvane.ini" "$work/preset.ini"
status=0
msiexec elsewhere.log /i 'K:\packages\'"$(basename "$higher")" 'INSTALLDIR=K:\agent\' || status=$?
[ "$status" -eq 0 ] || fail "install into K:\\agent ended with status $status: $(show_log elsewhere.log)"
[ -f "$work/agent/korvane.exe" ] && [ -d "$work/agent/Log" ] || fail "not installed into K:\\agent"
grep -qxF '    Korvane    REG_SZ    "K:\agent\korvane.exe"' <<<"$(reg_query "$run_key" /v Korvane)" ||
  fail "the start at logon is not the program of K:\\agent: $(reg_query "$run_key")"
[ ! -e "$installed/korvane.exe" ] || fail "installed into Program Files as well"
cmp -s "$work/agent/korvane.ini" "$work/preset.ini" || fail "the install replaced the korvane.ini it found"
cmp -s "$work/agent/AppLogger.xml" "$root/packaging/samples/AppLogger.xml" || fail "no sample AppLogger.xml in K:\\agent"
echo "PASS"
