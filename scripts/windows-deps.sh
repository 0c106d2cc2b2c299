#!/usr/bin/env bash
# Builds the libraries that the Windows executable and its tests link --
# pugixml, FLTK and GoogleTest -- for x86_64-w64-mingw32 with
# cmake/mingw-w64-x86_64.cmake, as static libraries, into a prefix outside
# the source tree:
#   ${KORVANE_WIN_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvane/windows-deps}/<key>
# The key is a digest of everything the result depends on: this script, the
# toolchain file, the versions of the cross compiler, of CMake and of
# GoogleTest, and the source tarballs' names and checksums. A second run with
# the same key finds the finished prefix and does nothing, without network.
#
# pugixml and FLTK come from Debian's source packages, fetched from the
# machine's Debian mirror through a private APT state kept in the cache (the
# machine's own APT configuration is left alone): pugixml from the machine's
# release, FLTK 1.3 from ${KORVANE_WIN_FLTK_SUITE:-trixie}, the first suite whose
# upstream tarball the mirror serves. Only the upstream tarball (.orig) of each
# is used: Debian's changes to them concern the Linux packaging. GoogleTest is
# built from /usr/src/googletest (package googletest).
#
# The prefix is printed on standard output; progress goes to standard error.
#   bash scripts/windows-deps.sh                 # install packages, build if needed
#   bash scripts/windows-deps.sh --print-prefix  # only print the prefix
#   bash scripts/windows-deps.sh --refresh       # re-read the mirror's source index
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
script="${root}/scripts/windows-deps.sh"
toolchain="${root}/cmake/mingw-w64-x86_64.cmake"
cache_root="${KORVANE_WIN_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvane/windows-deps}"
fltk_suite="${KORVANE_WIN_FLTK_SUITE:-trixie}"
jobs="${KORVANE_JOBS:-2}"
compiler=x86_64-w64-mingw32-g++-posix

say() { echo "windows-deps: $*" >&2; }
die() {
  say "$*"
  exit 1
}

print_only=0
refresh=0
for arg in "$@"; do
  case "$arg" in
    --print-prefix) print_only=1 ;;
    --refresh) refresh=1 ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$script" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    *) die "unknown argument: $arg (see --help)" ;;
  esac
done

started=$SECONDS
if [ "$print_only" -eq 0 ]; then
  bash "${root}/scripts/install-deps.sh" "${root}/scripts/windows-packages.txt" >&2
fi
command -v "$compiler" >/dev/null || die "$compiler is missing: run scripts/windows-deps.sh once"
mkdir -p "$cache_root"

# --- Debian source index (private APT state) ---------------------------------
# The mirror and its signing key are the ones the machine uses for its own
# release (the Debian entry of /etc/apt/sources.list.d/debian.sources).
release="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
mirror=http://deb.debian.org/debian
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  # The first stanza whose suites include the release itself.
  read -r m k < <(awk -v rel="$release" '
    BEGIN { RS = ""; FS = "\n" }
    {
      uri = ""; key = ""; suite = 0
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^URIs:/) { split($i, a, /[[:space:]]+/); uri = a[2] }
        if ($i ~ /^Signed-By:/) { split($i, a, /[[:space:]]+/); key = a[2] }
        if ($i ~ /^Suites:/ && (" " $i " ") ~ (" " rel " ")) suite = 1
      }
      if (suite && uri != "") { print uri, (key == "" ? "-" : key); exit }
    }' /etc/apt/sources.list.d/debian.sources) || true
  [ -n "${m:-}" ] && mirror="$m"
  [ -n "${k:-}" ] && [ "$k" != "-" ] && keyring="$k"
fi
[ -n "$release" ] || die "cannot tell the Debian release from /etc/os-release"

apt_state="${cache_root}/apt"
apt_cfg=(-q
  -o Dir::Etc::SourceList="${apt_state}/sources.list"
  -o Dir::Etc::SourceParts="${apt_state}/sources.list.d"
  -o Dir::State::Lists="${apt_state}/lists"
  -o Dir::Cache="${apt_state}/cache"
  -o Acquire::Retries=3 -o Acquire::http::Timeout=60)
# As root APT downloads as the user _apt, who cannot write into a home folder.
[ "$(id -u)" -eq 0 ] && apt_cfg+=(-o APT::Sandbox::User=root)

mkdir -p "${apt_state}/sources.list.d" "${apt_state}/lists/partial" "${apt_state}/cache"
: >"${apt_state}/sources.list"
sources_file="${apt_state}/sources.list.d/debian-src.sources"
sources_text="Types: deb-src
URIs: ${mirror}
Suites: ${release} ${fltk_suite}
Components: main
Signed-By: ${keyring}"
if [ "$refresh" -eq 1 ] || [ "$(cat "$sources_file" 2>/dev/null)" != "$sources_text" ] ||
  ! compgen -G "${apt_state}/lists/*_dists_${release}_main_source_Sources*" >/dev/null ||
  ! compgen -G "${apt_state}/lists/*_dists_${fltk_suite}_main_source_Sources*" >/dev/null; then
  printf '%s\n' "$sources_text" >"$sources_file"
  say "reading the source index of ${mirror} (${release}, ${fltk_suite})"
  apt-get "${apt_cfg[@]}" update >&2 || die "cannot read the source index of ${mirror}"
fi

# "URI NAME SIZE SHA256:..." of the upstream tarball (orig) or of Debian's
# changes (debian) of source package $2 in suite $3.
source_tarball() {
  local line
  line="$(apt-get "${apt_cfg[@]}" source --print-uris --only-source "$2/$3" 2>/dev/null |
    grep -E "^'[^']+\.$1\.tar\.[a-z0-9]+' " | head -n 1)" || true
  [ -n "$line" ] || die "no $1 tarball of source package $2 in ${3} on ${mirror}"
  echo "${line//\'/}"
}
orig_tarball() { source_tarball orig "$@"; }
pugixml_src="$(orig_tarball pugixml "$release")"
fltk_src="$(orig_tarball fltk1.3 "$fltk_suite")"
gtest_dir=/usr/src/googletest
[ -f "${gtest_dir}/CMakeLists.txt" ] || die "${gtest_dir} is missing (package googletest)"

# --- Key ---------------------------------------------------------------------
describe() {
  echo "script $(sha256sum <"$script" | cut -d' ' -f1)"
  echo "toolchain $(sha256sum <"$toolchain" | cut -d' ' -f1)"
  echo "compiler $("$compiler" --version | head -n 1)"
  dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix \
    mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 googletest cmake
  echo "pugixml ${pugixml_src#* }"
  echo "fltk ${fltk_src#* }"
}
description="$(describe)"
key="$(sha256sum <<<"$description" | cut -c1-16)"
prefix="${cache_root}/${key}"
stamp="${prefix}/korvane-deps.txt"

if [ "$print_only" -eq 1 ]; then
  echo "$prefix"
  [ -f "$stamp" ] || exit 3
  exit 0
fi

# One build at a time per cache; whoever waited finds the prefix done.
exec 9>"${cache_root}/.lock"
flock 9
if [ -f "$stamp" ]; then
  say "cached in ${prefix} ($((SECONDS - started)) s)"
  echo "$prefix"
  exit 0
fi

# --- Build -------------------------------------------------------------------
say "building pugixml, FLTK and GoogleTest for Windows into ${prefix}"
rm -rf "$prefix"
work="$(mktemp -d "${cache_root}/work.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Downloads a tarball ("URI NAME SIZE SHA256:...") into the cache once, checked.
fetch() {
  local uri name size hash file
  read -r uri name size hash <<<"$1"
  file="${cache_root}/sources/${name}"
  mkdir -p "${cache_root}/sources"
  if ! { [ -f "$file" ] && echo "${hash#SHA256:}  ${file}" | sha256sum -c --status; }; then
    say "fetching ${name} (${size} bytes)"
    /usr/lib/apt/apt-helper "${apt_cfg[@]}" download-file "$uri" "${file}.part" "$hash" >&2 ||
      die "cannot fetch ${uri}"
    mv "${file}.part" "$file"
  fi
  echo "$file"
}

unpack() { # tarball folder
  mkdir -p "$2"
  tar -xf "$1" -C "$2" --strip-components=1
}

build() { # name source-folder [cmake options...]
  local name="$1" src="$2" log="${work}/${1}.log" t0=$SECONDS
  shift 2
  say "building ${name}"
  if ! {
    cmake -S "$src" -B "${work}/build-${name}" \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKORVANE_WIN_DEPS_PREFIX="$prefix" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DBUILD_SHARED_LIBS=OFF "$@" &&
      cmake --build "${work}/build-${name}" -j"$jobs" &&
      cmake --install "${work}/build-${name}"
  } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    die "building ${name} failed (log above)"
  fi
  say "built ${name} ($((SECONDS - t0)) s)"
}

unpack "$(fetch "$pugixml_src")" "${work}/pugixml"
unpack "$(fetch "$fltk_src")" "${work}/fltk"

build pugixml "${work}/pugixml" -DPUGIXML_BUILD_TESTS=OFF

# Only the libraries: no test programs, no fluid (it is not cross-built
# anyway), no OpenGL, no Cairo, no documentation; the image libraries use
# FLTK's bundled zlib, libpng and libjpeg rather than the build machine's.
build fltk "${work}/fltk" \
  -DOPTION_BUILD_SHARED_LIBS=OFF -DFLTK_BUILD_TEST=OFF -DFLTK_BUILD_EXAMPLES=OFF \
  -DOPTION_USE_GL=OFF -DOPTION_CAIRO=OFF -DOPTION_USE_SYSTEM_ZLIB=OFF \
  -DOPTION_USE_SYSTEM_LIBJPEG=OFF -DOPTION_USE_SYSTEM_LIBPNG=OFF \
  -DOPTION_BUILD_HTML_DOCUMENTATION=OFF -DOPTION_BUILD_PDF_DOCUMENTATION=OFF

# Windows threads instead of winpthread inside GoogleTest.
build googletest "$gtest_dir" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON

printf '%s\n' "$description" >"$stamp"
say "ready in ${prefix} ($((SECONDS - started)) s)"
echo "$prefix"
