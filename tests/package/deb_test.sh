#!/usr/bin/env bash
# The Debian package, from its build to its purge, on a fresh Debian 12:
# scripts/package-deb.sh builds it from the build folder, lintian finds no
# error or warning in it, and in a minimal Debian 12 chroot made by debootstrap
#   - dpkg -i, then apt-get -f install for its dependencies, sets the station
#     up: the system user korvane, the folder root:korvane 1775 with the
#     program's copies, the samples and the Log folder, /usr/bin/korvane, the
#     service enabled;
#   - the sample settings fail the configuration check (the unit's
#     ExecStartPre), as a station that names no host must;
#   - a station set up with host= and dir= passes it, and `korvane --once`,
#     run as korvane through /usr/bin/korvane, writes the golden status file
#     (tests/package/golden/TESTSTATION.fichiers) and its log;
#   - systemd-analyze verify accepts the installed unit, and man renders the
#     installed korvane(1) without a warning;
#   - an upgrade to a higher version, while the agent runs from the station
#     folder, replaces the program and keeps a changed korvane.ini;
#   - dpkg -r removes the program's copies and keeps settings and logs;
#     dpkg -P removes the station folder and leaves the user.
# The minimal system is made once per build folder and kept as a tarball in
# BUILD_DIR/package-test (a fresh machine makes it in a minute or two); each
# run unpacks a new copy. The mirror is the one this machine's apt uses.
# Needs root (debootstrap, chroot); exits with 77 otherwise.
# Usage: deb_test.sh BUILD_DIR VERSION GOLDEN_DIR
set -euo pipefail

build_dir="$1"
version="$2"
golden_dir="$3"
here="$(dirname "${BASH_SOURCE[0]}")"
root_dir="$(cd "$here/../.." && pwd)"
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the package test needs root (debootstrap, chroot)"
  exit 77
fi
. "$here/../shell/scratch.sh"
. "$here/../shell/status_file.sh"
arch="$(dpkg --print-architecture)"

# --- The packages, and lintian ----------------------------------------------------
# The upgrade's package is the same program under a higher version.
upgrade_version="${version}+1"
bash "$root_dir/scripts/package-deb.sh" "$build_dir" >"$work/package.log" 2>&1 ||
  fail "package-deb.sh failed: $(cat "$work/package.log")"
KORVANE_PACKAGE_VERSION="$upgrade_version" bash "$root_dir/scripts/package-deb.sh" "$build_dir" \
  "$work/upgrade" >"$work/package2.log" 2>&1 || fail "package-deb.sh failed: $(cat "$work/package2.log")"
deb="$build_dir/packages/korvane_${version}_${arch}.deb"
dbg="$build_dir/packages/korvane-dbg_${version}_${arch}.deb"
deb2="$work/upgrade/korvane_${upgrade_version}_${arch}.deb"
for f in "$deb" "$dbg" "$deb2"; do [ -f "$f" ] || fail "no package $f"; done

# The programs are stripped; the -dbg package holds their debug information
# under their build ids.
dpkg-deb -x "$deb" "$work/deb"
dpkg-deb -x "$dbg" "$work/dbg"
build_id() { readelf -n "$1" | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p'; }
for f in korvane korvane_view.so; do
  program="$work/deb/usr/lib/korvane/$f"
  sections="$(readelf -S "$program")"
  ! grep -qF .debug_info <<<"$sections" || fail "$f is shipped with its debug information"
  grep -qF .gnu_debuglink <<<"$sections" || fail "$f has no debug link"
  id="$(build_id "$program")"
  debug_file="$work/dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
  [ -n "$id" ] && [ -f "$debug_file" ] || fail "no debug information for $f (build id \"$id\")"
  [ "$(build_id "$debug_file")" = "$id" ] && grep -qF .debug_info <<<"$(readelf -S "$debug_file")" ||
    fail "the debug file of $f is not its debug information"
done

# Errors and warnings fail. The informational tags left are inherent: French
# words of the program and its manual taken for English misspellings, the
# .comment section and the lazy binding of the project's ordinary build, and
# a service without an init.d script (the agent's service is systemd's).
lintian --pedantic --fail-on error,warning "$deb" "$dbg" >"$work/lintian.log" 2>&1 ||
  fail "lintian reports errors or warnings: $(cat "$work/lintian.log")"

# --- A minimal Debian 12 ------------------------------------------------------------
# debian_mirror: the URI of the first apt source of this machine that serves
# bookworm, in either format (one-line .list or deb822 .sources).
debian_mirror() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" {
      i = 2
      if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
      if ($(i + 1) == "bookworm") { print $i; exit }
    }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = "" }
      {
        types = uris = suites = ""; enabled = 1
        n = split($0, lines, "\n")
        for (j = 1; j <= n; j++) {
          if (lines[j] ~ /^#/) continue
          if (lines[j] ~ /^Types:/) types = " " lines[j] " "
          if (lines[j] ~ /^URIs:/) uris = lines[j]
          if (lines[j] ~ /^Suites:/) suites = " " lines[j] " "
          if (lines[j] ~ /^Enabled: *no/) enabled = 0
        }
        if (enabled && types ~ / deb / && suites ~ / bookworm /) {
          split(uris, u, " "); print u[2]; exit
        }
      }' "$f"
  done
}

cache="$build_dir/package-test"
base="$cache/bookworm-minbase.tar"
chroot_dir="$work/root"
mkdir -p "$cache" "$chroot_dir"
# Whatever is mounted in the chroot (its /proc; debootstrap's own mounts when
# it was interrupted) is detached before the scratch folder is removed.
unmount_chroot() {
  findmnt -rn -o TARGET | grep -F "$chroot_dir/" | sort -r | xargs -r -n 1 umount -l || true
}
at_exit unmount_chroot
if [ ! -f "$base" ]; then
  mirror="$(debian_mirror | head -n 1)"
  [ -n "$mirror" ] || fail "no apt source of this machine serves bookworm"
  # systemd and man-db are there only for systemd-analyze verify and man;
  # neither is a dependency of the package.
  debootstrap --variant=minbase --include=systemd,man-db bookworm "$chroot_dir" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || fail "debootstrap failed: $(tail -n 20 "$work/debootstrap.log")"
  # Kept only whole: an interrupted run leaves no half tarball behind.
  tar -C "$chroot_dir" -cf "$base.part" . && mv "$base.part" "$base"
else
  tar -C "$chroot_dir" -xf "$base"
fi

cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
mount -t proc proc "$chroot_dir/proc"
in_root() { chroot "$chroot_dir" env -i PATH=/usr/local/sbin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
# as_agent CMD...: CMD in the chroot as the user korvane, in the station folder.
as_agent() {
  in_root setpriv --reuid=korvane --regid=korvane --init-groups \
    sh -c 'cd /var/lib/korvane && exec "$@"' sh "$@"
}
# mode_of PATH: "MODE OWNER GROUP" of PATH in the chroot.
mode_of() { in_root stat -c '%a %U %G' "$1"; }
expect_mode() {
  local got
  got="$(mode_of "$1")" || fail "$1 is missing"
  [ "$got" = "$2" ] || fail "$1 is \"$got\", not \"$2\""
}
cp "$deb" "$deb2" "$chroot_dir/tmp/"

# No systemd runs in a chroot. What the maintainer scripts ask of the running
# systemd is recorded instead: /run/systemd/system says it runs, and systemctl
# and deb-systemd-invoke, first in the PATH, write their arguments to
# /tmp/systemd-calls. deb-systemd-helper is real, and so is what it asks of
# systemctl on the files alone (--root=: enabling by the presets). apt gives
# dpkg a PATH of its own (DPkg::Path): the stand-ins are put in it.
mkdir -p "$chroot_dir/run/systemd/system"
cat >"$chroot_dir/usr/local/sbin/systemctl" <<'SH'
#!/bin/sh
echo "systemctl $*" >>/tmp/systemd-calls
case "$1" in --root=*) exec /usr/bin/systemctl "$@" ;; esac
SH
printf '#!/bin/sh\necho "deb-systemd-invoke $*" >>/tmp/systemd-calls\n' \
  >"$chroot_dir/usr/local/sbin/deb-systemd-invoke"
chmod 0755 "$chroot_dir/usr/local/sbin/systemctl" "$chroot_dir/usr/local/sbin/deb-systemd-invoke"
calls="$chroot_dir/tmp/systemd-calls"
# called TEXT / not_called TEXT: the recorded calls hold the line TEXT, or not.
called() { grep -qxF "$1" "$calls" 2>/dev/null || fail "no call \"$1\": $(cat "$calls" 2>/dev/null)"; }
not_called() { ! grep -qxF "$1" "$calls" 2>/dev/null || fail "unexpected call \"$1\""; }

# --- Installation ----------------------------------------------------------------------
# dpkg -i alone stops at the missing libraries; apt-get -f install brings them
# (no recommends: the agent runs without its window's libraries).
in_root dpkg -i "/tmp/${deb##*/}" >"$work/install.log" 2>&1 || true
in_root apt-get update -q >>"$work/install.log" 2>&1 || fail "apt-get update failed: $(cat "$work/install.log")"
in_root env DEBIAN_FRONTEND=noninteractive apt-get -f install -y -q --no-install-recommends \
  -o Dpkg::Use-Pty=0 -o DPkg::Path=/usr/local/sbin:/usr/sbin:/usr/bin:/sbin:/bin \
  >>"$work/install.log" 2>&1 || fail "apt-get -f install failed: $(cat "$work/install.log")"
[ "$(in_root dpkg-query -W -f '${Status} ${Version}' korvane)" = "install ok installed $version" ] ||
  fail "korvane is not installed: $(cat "$work/install.log")"

IFS=: read -r _ _ uid _ _ home shell <<<"$(in_root getent passwd korvane)" || fail "no user korvane"
[ "$uid" -lt 1000 ] || fail "korvane is not a system user (uid $uid)"
[ "$home" = /var/lib/korvane ] && [ "$shell" = /usr/sbin/nologin ] ||
  fail "korvane's home and shell: $home $shell"
in_root getent group korvane >/dev/null || fail "no group korvane"
expect_mode /var/lib/korvane "1775 root korvane"
expect_mode /var/lib/korvane/korvane "755 root root"
expect_mode /var/lib/korvane/korvane_view.so "644 root root"
expect_mode /var/lib/korvane/korvane.ini "640 root korvane"
expect_mode /var/lib/korvane/AppLogger.xml "644 root root"
expect_mode /var/lib/korvane/Log "750 korvane korvane"
for f in korvane korvane_view.so; do
  cmp -s "$chroot_dir/usr/lib/korvane/$f" "$chroot_dir/var/lib/korvane/$f" ||
    fail "/var/lib/korvane/$f is not the packaged program"
done
cmp -s "$root_dir/packaging/samples/korvane.ini" "$chroot_dir/var/lib/korvane/korvane.ini" ||
  fail "korvane.ini is not the sample"
[ "$(readlink "$chroot_dir/usr/bin/korvane")" = /var/lib/korvane/korvane ] ||
  fail "/usr/bin/korvane does not link to the station's program"
[ "$(readlink "$chroot_dir/etc/systemd/system/multi-user.target.wants/korvane.service")" = \
  /lib/systemd/system/korvane.service ] || fail "the service is not enabled"
[ "$(in_root korvane --version)" = "korvane $version" ] || fail "korvane --version: $(in_root korvane --version)"
# Enabled, not started: the sample names no station, and the unit would only
# fail its configuration check every RestartSec.
called "systemctl --system daemon-reload"
called "deb-systemd-invoke try-restart korvane.service"
not_called "deb-systemd-invoke start korvane.service"

# The sample names no station, and no Big Brother client's registry is there:
# the unit's configuration check refuses to start the agent.
status=0
as_agent korvane --check-config >"$work/check0" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "--check-config of the sample ended with $status: $(cat "$work/check0")"
grep -qF '/var/lib/korvane/korvane.ini:' "$work/check0" ||
  fail "the sample's problem is not reported against korvane.ini: $(cat "$work/check0")"

# --- A station, and one tick -------------------------------------------------------------
station="$chroot_dir/var/lib/korvane"
# Written over the sample, as an administrator edits it: owner and mode stay.
printf '[Config]\nhost=TESTSTATION\ndir=/var/lib/korvane/out\n' >"$station/korvane.ini"
printf '<r/>' >"$station/all_clients.xml"
iconv -f UTF-8 -t CP1252 >"$station/TESTSTATION.xml" <<'XML'
<?xml version="1.0" encoding="Windows-1252"?>
<Korvane>
  <OutputFile name="fichiers">
    <Test Description="Journaux été" type="10" PerfData="nb.cnt"><LimitYellow>1</LimitYellow><LimitRed>5</LimitRed><Path>/srv/data/*.log</Path></Test>
    <Test Description="Taille" type="20" PerfData="taille.cnt"><LimitYellow>3</LimitYellow><LimitRed>5</LimitRed><Path>/srv/data/*.log</Path></Test>
    <Test Description="Anciens" type="10"><LimitYellow>1</LimitYellow><LimitRed>2</LimitRed><Path MaxMinutesOlderThanNow="60">/srv/data/*.log</Path></Test>
    <Test Description="Age" type="15"><LimitYellow>120</LimitYellow><LimitRed>240</LimitRed><Filename>/srv/data/a.log</Filename><FileNotFoundIsError>1</FileNotFoundIsError></Test>
  </OutputFile>
</Korvane>
XML
in_root install -d -o korvane -g korvane /var/lib/korvane/out
mkdir -p "$chroot_dir/srv/data"
head -c 1500 /dev/zero | tr '\0' x >"$chroot_dir/srv/data/a.log"
head -c 700 /dev/zero | tr '\0' x >"$chroot_dir/srv/data/r.log"
touch -d "@$(($(date +%s) - 90 * 60))" "$chroot_dir/srv/data/a.log"

as_agent korvane --check-config >"$work/check1" 2>&1 ||
  fail "--check-config of the station failed: $(cat "$work/check1")"
before="$(date +%s)"
status=0
as_agent korvane --once >"$work/once" 2>&1 || status=$?
after="$(date +%s)"
[ "$status" -eq 0 ] || fail "korvane --once ended with $status: $(cat "$work/once")"

check_status_file "$golden_dir/TESTSTATION.fichiers" "$station/out/fichiers" "$version" "$before" "$after"
expect_mode /var/lib/korvane/out/fichiers "644 korvane korvane"

# The sample logger writes the day's log in the Log folder, as the agent's user.
log="$(ls "$station"/Log/korvane_*.log 2>/dev/null | head -n 1)"
[ -n "$log" ] || fail "no log in /var/lib/korvane/Log: $(ls -l "$station/Log")"
show_on_fail log "$log" CP1252
expect_mode "/var/lib/korvane/Log/${log##*/}" "644 korvane korvane"
grep -qE "\[100\] Ouverture Korvane Version ${version//./\\.}"$'\r'"?$" "$log" ||
  fail "the log does not record the start"

# --- The unit and the manual ---------------------------------------------------------------
in_root systemd-analyze verify korvane.service >"$work/verify" 2>&1 ||
  fail "systemd-analyze verify failed: $(cat "$work/verify")"
[ ! -s "$work/verify" ] || fail "systemd-analyze verify warns: $(cat "$work/verify")"
in_root env MANWIDTH=80 man --warnings -l -Tutf8 -Z /usr/share/man/man1/korvane.1.gz \
  >/dev/null 2>"$work/man" || fail "man failed: $(cat "$work/man")"
[ ! -s "$work/man" ] || fail "man warns: $(cat "$work/man")"
in_root env MANWIDTH=80 man korvane >"$work/man.txt" 2>&1 || fail "man korvane: $(cat "$work/man.txt")"
grep -qF 'korvane --check-config' "$work/man.txt" || fail "man korvane does not show the manual"

# --- Upgrade, while the agent runs -----------------------------------------------------------
# The administrator's change of korvane.ini stays; the program is replaced
# although a running agent holds it (a copy over it would fail: text file busy).
printf '; changed by the administrator\n' >>"$station/korvane.ini"
cp -p "$station/korvane.ini" "$work/korvane.ini"
old_inode="$(stat -c %i "$station/korvane")"
# Not through in_root: $! must be the process that becomes the agent.
chroot "$chroot_dir" env -i PATH=/usr/bin:/bin setpriv --reuid=korvane --regid=korvane --init-groups \
  /var/lib/korvane/korvane --headless >"$work/headless" 2>&1 &
agent_pid=$!
agent_exit_signal=TERM
runs_from_station() { [ "$(readlink "/proc/$agent_pid/exe" 2>/dev/null)" = "$station/korvane" ]; }
wait_for 10 runs_from_station || fail "the agent does not run from the station folder: $(cat "$work/headless")"

rm -f "$calls"
in_root dpkg -i "/tmp/${deb2##*/}" >"$work/upgrade.log" 2>&1 ||
  fail "the upgrade failed: $(cat "$work/upgrade.log")"
[ "$(in_root dpkg-query -W -f '${Version}' korvane)" = "$upgrade_version" ] ||
  fail "the upgrade did not install $upgrade_version"
cmp -s "$station/korvane.ini" "$work/korvane.ini" || fail "the upgrade changed korvane.ini"
expect_mode /var/lib/korvane/korvane.ini "640 root korvane"
[ "$(stat -c %i "$station/korvane")" != "$old_inode" ] || fail "the upgrade did not replace the program"
cmp -s "$chroot_dir/usr/lib/korvane/korvane" "$station/korvane" || fail "the new program is not in place"
kill -0 "$agent_pid" 2>/dev/null || fail "the running agent did not survive the upgrade: $(cat "$work/headless")"
# The service, if it runs, restarts on the new program; the station being
# configured now, it starts if it does not run.
called "deb-systemd-invoke try-restart korvane.service"
called "deb-systemd-invoke start korvane.service"
not_called "deb-systemd-invoke stop korvane.service"
stop_agent "the agent started before the upgrade"
[ -z "$(find "$station" -maxdepth 1 -name '.korvane*')" ] ||
  fail "temporary files left in the station folder: $(ls -a "$station")"

# --- Removal, then purge -----------------------------------------------------------------------
rm -f "$calls"
in_root dpkg -r korvane >"$work/remove.log" 2>&1 || fail "dpkg -r failed: $(cat "$work/remove.log")"
called "deb-systemd-invoke stop korvane.service"
for f in /var/lib/korvane/korvane /var/lib/korvane/korvane_view.so /usr/bin/korvane /usr/lib/korvane; do
  [ ! -e "$chroot_dir$f" ] && [ ! -L "$chroot_dir$f" ] || fail "$f is left after dpkg -r"
done
for f in korvane.ini AppLogger.xml TESTSTATION.xml "Log/${log##*/}" out/fichiers; do
  [ -f "$station/$f" ] || fail "dpkg -r removed /var/lib/korvane/$f"
done
cmp -s "$station/korvane.ini" "$work/korvane.ini" || fail "dpkg -r changed korvane.ini"

in_root dpkg -P korvane >"$work/purge.log" 2>&1 || fail "dpkg -P failed: $(cat "$work/purge.log")"
[ ! -e "$station" ] || fail "/var/lib/korvane is left after dpkg -P: $(ls -la "$station")"
[ ! -e "$chroot_dir/etc/systemd/system/multi-user.target.wants/korvane.service" ] &&
  [ ! -L "$chroot_dir/etc/systemd/system/multi-user.target.wants/korvane.service" ] ||
  fail "the service is still enabled after dpkg -P"
in_root getent passwd korvane >/dev/null || fail "dpkg -P removed the system user"
echo "PASS"
