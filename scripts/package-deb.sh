#!/usr/bin/env bash
# Builds the Debian packages of the Linux agent from a build folder, with
# dpkg-deb and the maintainer scripts of packaging/debian (no debhelper):
#   OUT/korvane_VERSION_ARCH.deb      the program and its window module
#                                     (stripped) in /usr/lib/korvane, the
#                                     samples in /usr/share/korvane, korvane(1),
#                                     korvane.service, /usr/bin/korvane
#   OUT/korvane-dbg_VERSION_ARCH.deb  their debug information, by build id in
#                                     /usr/lib/debug/.build-id, where gdb looks
#                                     whichever folder the program runs from
# OUT is BUILD_DIR/packages unless given. The version is the project's
# (CMakeLists.txt), which the program reports; KORVANE_PACKAGE_VERSION gives
# the package another (the upgrade test installs a higher one over the first).
#   bash scripts/build.sh korvane && bash scripts/package-deb.sh [BUILD_DIR [OUT]]
# (BUILD_DIR: build/ or $KORVANE_BUILD_DIR by default; a configured build folder)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(cd "${1:-${KORVANE_BUILD_DIR:-${root}/build}}" && pwd)"
out_dir="${2:-${build_dir}/packages}"
debian="${root}/packaging/debian"

# The agent and its module, built if they are not up to date (building the
# agent builds its module).
cmake --build "$build_dir" --target korvane >/dev/null

project_version="$(sed -n 's/^project(korvane VERSION \([0-9.]*\).*/\1/p' "${root}/CMakeLists.txt")"
[ -n "$project_version" ] || { echo "package-deb: no version in CMakeLists.txt" >&2; exit 1; }
# A program built before the version changed would contradict its package.
reported="$("${build_dir}/korvane" --version)"
[ "$reported" = "korvane ${project_version}" ] || {
  echo "package-deb: the built program reports \"${reported}\", not ${project_version}" >&2
  exit 1
}
version="${KORVANE_PACKAGE_VERSION:-$project_version}"
arch="$(dpkg --print-architecture)"
# File times and the changelog's date: the last commit's, so that two builds
# of one commit give the same packages.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stage="${work}/korvane"
dbg="${work}/korvane-dbg"

# --- The files, as cmake --install lays them out under /usr -------------------
DESTDIR="$stage" cmake --install "$build_dir" --prefix /usr --component program >/dev/null
program_files=("${stage}/usr/lib/korvane/korvane" "${stage}/usr/lib/korvane/korvane_view.so")

# Stripped, their debug information moved to the -dbg package under the build
# id gdb looks it up by; the debug link the strip leaves names the same file
# for a copy kept beside the program.
bash "${root}/scripts/split-debug.sh" "${program_files[@]}"
for file in "${program_files[@]}"; do
  id="$(readelf -n "$file" | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p')"
  [ -n "$id" ] || { echo "package-deb: ${file##*/} has no build id" >&2; exit 1; }
  mkdir -p "${dbg}/usr/lib/debug/.build-id/${id:0:2}"
  mv "${file}.debug" "${dbg}/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
done
chmod 0644 "${stage}/usr/lib/korvane/korvane_view.so"

# The administrator's command is the station folder's copy, so that it reads
# that folder's files (the agent reads beside its executable, links resolved).
mkdir -p "${stage}/usr/bin"
ln -s /var/lib/korvane/korvane "${stage}/usr/bin/korvane"
gzip -9n "${stage}/usr/share/man/man1/korvane.1"

date_text="$(LC_ALL=C date -u -R -d "@${SOURCE_DATE_EPOCH}")"
for tree in "$stage" "$dbg"; do
  doc="${tree}/usr/share/doc/$(basename "$tree")"
  mkdir -p "$doc"
  cp "${debian}/copyright" "$doc/copyright"
  sed -e "s/@VERSION@/${version}/g" -e "s/@DATE@/${date_text}/" "${debian}/changelog.in" |
    gzip -9n >"$doc/changelog.gz"
done

# --- Dependencies ---------------------------------------------------------------
# The agent's libraries are Depends; the window module's (FLTK, X11) only
# Recommends: the agent runs without its window. dpkg-shlibdeps reads the
# package's name from a control file of its own.
mkdir -p "${work}/shlibs/debian"
printf 'Source: korvane\n\nPackage: korvane\nArchitecture: any\n' >"${work}/shlibs/debian/control"
shlibs="$(cd "${work}/shlibs" && dpkg-shlibdeps -O -e"${program_files[0]}" \
  -dRecommends -e"${program_files[1]}" 2>"${work}/shlibdeps.log")" || {
  cat "${work}/shlibdeps.log" >&2
  exit 1
}
depends="$(sed -n 's/^shlibs:Depends=//p' <<<"$shlibs")"
recommends="$(sed -n 's/^shlibs:Recommends=//p' <<<"$shlibs")"
[ -n "$depends" ] && [ -n "$recommends" ] || {
  echo "package-deb: dpkg-shlibdeps gave no dependencies: ${shlibs}" >&2
  exit 1
}

# --- Control files ----------------------------------------------------------------
installed_size() { du -sk --apparent-size --exclude=DEBIAN "$1" | cut -f1; }
md5sums() { (cd "$1" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | sort -z |
  xargs -0 md5sum >DEBIAN/md5sums); }

mkdir -p "${stage}/DEBIAN" "${dbg}/DEBIAN"
sed -e "s/@VERSION@/${version}/" -e "s/@ARCH@/${arch}/" \
  -e "s/@INSTALLED_SIZE@/$(installed_size "$stage")/" \
  -e "s/@DEPENDS@/${depends}/" -e "s/@RECOMMENDS@/${recommends}/" \
  "${debian}/control.in" >"${stage}/DEBIAN/control"
for script in postinst prerm postrm; do
  install -m 0755 "${debian}/${script}" "${stage}/DEBIAN/${script}"
done
cat >"${dbg}/DEBIAN/control" <<EOF
Package: korvane-dbg
Version: ${version}
Architecture: ${arch}
Maintainer: $(sed -n 's/^Maintainer: //p' "${debian}/control.in")
Installed-Size: $(installed_size "$dbg")
Depends: korvane (= ${version})
Section: debug
Priority: optional
Description: debug information of the Korvane monitoring agent
 The debug information of the agent and its window module, found by gdb
 through their build ids, for crash analysis.
EOF
md5sums "$stage"
md5sums "$dbg"

# Directories 0755, files 0644 but the program; no build machine's umask or
# times in the packages.
for tree in "$stage" "$dbg"; do
  find "$tree" -type d -exec chmod 0755 {} +
  find "$tree" -type f ! -path '*/DEBIAN/*' -exec chmod 0644 {} +
  find "$tree" -exec touch -h -d "@${SOURCE_DATE_EPOCH}" {} +
done
chmod 0755 "${stage}/usr/lib/korvane/korvane"

mkdir -p "$out_dir"
rm -f "${out_dir}/korvane_${version}_${arch}.deb" "${out_dir}/korvane-dbg_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "${out_dir}/korvane_${version}_${arch}.deb" >/dev/null
dpkg-deb --root-owner-group -Zxz --build "$dbg" "${out_dir}/korvane-dbg_${version}_${arch}.deb" >/dev/null
ls -l "${out_dir}/korvane_${version}_${arch}.deb" "${out_dir}/korvane-dbg_${version}_${arch}.deb" |
  awk '{print "package-deb: " $NF " (" $5 " bytes)"}'
