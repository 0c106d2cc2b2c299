#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt (or in the list
# file given as the only argument, e.g. scripts/windows-packages.txt) that are
# not installed yet. Safe to run again: when nothing is missing it touches
# neither the package index nor the network and returns in well under a second.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
list="${1:-${here}/packages.txt}"
selections="${here}/debconf-selections.txt"
export DEBIAN_FRONTEND=noninteractive

# Package operations need root; sudo is used only when it can run without a
# password prompt, since nobody may be there to answer one.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo -n DEBIAN_FRONTEND=noninteractive "$@"
  else
    echo "install-deps: root rights are needed to install: $*" >&2
    echo "install-deps: run this script as root, or give this user password-less sudo" >&2
    exit 1
  fi
}

wanted=()
while IFS= read -r line || [ -n "$line" ]; do
  line="${line%%#*}"
  for word in $line; do wanted+=("$word"); done
done <"$list"

is_installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = "installed" ]
}

missing=()
for pkg in "${wanted[@]}"; do
  is_installed "$pkg" || missing+=("$pkg")
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all ${#wanted[@]} packages are installed"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"

# Installing a server package must never start its service on this machine:
# the tests start their own servers on loopback with private settings.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  as_root sh -c 'printf "#!/bin/sh\nexit 101\n" >/usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d'
fi

if grep -qv '^[[:space:]]*\(#\|$\)' "$selections" 2>/dev/null; then
  as_root debconf-set-selections "$selections"
fi

# Bounded waits: a held package lock or a slow mirror ends in an error, not a hang.
apt_opts=(-y -q -o DPkg::Lock::Timeout=300 -o Acquire::Retries=3 -o Acquire::http::Timeout=60)
as_root apt-get "${apt_opts[@]}" update
as_root apt-get "${apt_opts[@]}" install "${missing[@]}"

still=()
for pkg in "${missing[@]}"; do
  is_installed "$pkg" || still+=("$pkg")
done
if [ "${#still[@]}" -gt 0 ]; then
  echo "install-deps: still not installed: ${still[*]}" >&2
  exit 1
fi
echo "install-deps: done"
