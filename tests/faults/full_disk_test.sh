#!/usr/bin/env bash
# A full disk under the agent: small file systems of their own (tmpfs) for the
# external directory, the log folder and the station's folder (the program,
# its settings and the configurations it downloads), each filled to the last
# byte in turn:
# - the external directory full: the status file already there stays as it
#   was, no temporary file is left, the log says why at level 5, and once
#   there is room again the next tick writes the status file;
# - the log folder full, its last block nearly so: the log keeps what it held,
#   ending in a whole line, standard error says why, and once there is room
#   the next tick's lines follow whole;
# - the station's folder full while a newer shared configuration comes down:
#   the local file stays as it was, the log says why, and once there is room
#   the next tick downloads it.
# Needs root (mount); skips (77) otherwise, or without the reference service.
# Usage: full_disk_test.sh KORVANE_EXE
set -euo pipefail

exe="$1"
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to mount small file systems"; exit 77; }

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../shell/scratch.sh"
. "$here/faults.sh"
need_peer KORVANE_SOAP_SERVER
in_sync_slot

# small NAME KIB: a tmpfs of KIB KiB at $work/NAME, unmounted at exit.
small() {
  mkdir -p "$work/$1"
  mount -t tmpfs -o "size=${2}k,mode=0755" tmpfs "$work/$1" || fail "cannot mount a tmpfs"
  at_exit umount -l "$work/$1"
}
exe_kib=$((($(stat -c %s "$exe") + 1023) / 1024))
small bb 64
small log 64
small station $((exe_kib + 256))
bb="$work/bb" logdir="$work/log" st="$work/station"

svc="$work/service"
start_service "$svc"
host=PLEIN
fault_station "$st" "$exe" "$host" etat "$(files_test "$work")"
# The external directory and the log on their own file systems.
# No shared file yet: the tick makes its placeholder, older than the service's.
rm "$st/all_clients.xml"
sed -i "s|^dir=.*|dir=$bb|" "$st/korvane.ini"
printf '[Delivery]\nConfigServiceHost=127.0.0.1:%s\n' "$service_port" >>"$st/korvane.ini"
sed -i "s|<FileName>[^<]*</FileName>|<FileName>$logdir/korvane.log</FileName>|" "$st/AppLogger.xml"
log="$logdir/korvane.log"
show_on_fail log "$log"
# The shared file the service holds: newer than the station's placeholder.
shared() {
  printf '<r><!-- %s --><OutputFile name="commun"/></r>\r\n' "$(head -c "$1" /dev/zero | tr '\0' c)" \
    >"$svc/files/all_clients.xml"
  touch -d "$2" "$svc/files/all_clients.xml"
}
shared 100 '2024-03-01 08:00:00'

# Room everywhere: the status file, the log, the shared file down.
tick "$st"
[ "$tick_status" -eq 0 ] || fail "the first tick ended with status $tick_status"
whole_status "$bb/etat" "$host"
cmp -s "$svc/files/all_clients.xml" "$st/all_clients.xml" || fail "the shared file did not come down"

# The external directory full.
cp -p "$bb/etat" "$work/etat.before"
sleep 1 # a status file written again would carry another time
full "$bb"
tick "$st"
[ "$tick_status" -eq 3 ] || fail "the tick that could not write its status file ended with status $tick_status"
within "the tick on a full external directory" 10000
cmp -s "$bb/etat" "$work/etat.before" || fail "the status file changed on a full disk: $(cat -A "$bb/etat")"
[ ! -e "$bb/etat.tmp" ] || fail "a temporary status file was left: $(cat -A "$bb/etat.tmp")"
logged "$log" 005 "Erreur sur bGo.Click:Impossible d'écrire le fichier $bb/etat.tmp: No space left on device"
rm -f "$bb"/filler*
tick "$st"
[ "$tick_status" -eq 0 ] || fail "the tick after room came back ended with status $tick_status"
whole_status "$bb/etat" "$host"
! cmp -s "$bb/etat" "$work/etat.before" || fail "the tick after room came back wrote no status file"

# The log folder full, with a few bytes left in the log's last block: a line
# is cut off where the disk ends unless the logger takes it back. The padding
# is a line of the logger's form.
size="$(stat -c %s "$log")"
pad=$((4096 - size % 4096 - 33 - 40))
[ "$pad" -gt 0 ] || pad=$((pad + 4096))
printf '2024-01-01 00:00:00.000: [255] %s\r\n' "$(head -c "$pad" /dev/zero | tr '\0' p)" >>"$log"
[ $((4096 - $(stat -c %s "$log") % 4096)) -eq 40 ] || fail "the padding missed: $(stat -c %s "$log")"
full "$logdir"
cp "$log" "$work/log.before"
: >"$st/stderr"
tick "$st"
[ "$tick_status" -eq 0 ] || fail "the tick with a full log folder ended with status $tick_status"
within "the tick with a full log folder" 10000
cmp -s "$log" "$work/log.before" || fail "the full log changed: $(tail -c 300 "$log" | cat -A)"
grep -qxF "korvane: logger: Impossible d'écrire le fichier $log: No space left on device" "$st/stderr" ||
  fail "standard error does not say that the log cannot be written: $(cat "$st/stderr")"
rm -f "$logdir"/filler*
tick "$st"
whole_log "$log"
[ "$(grep -c 'Ouverture Korvane' "$log")" -eq 4 ] ||
  fail "the log does not hold the lines of the three ticks before the full log and the one after"

# The station's folder full when a newer shared file comes down.
cp -p "$st/all_clients.xml" "$work/shared.before"
shared 20000 '2024-03-02 08:00:00'
full "$st"
tick "$st"
within "the tick with a full station folder" 10000
cmp -s "$st/all_clients.xml" "$work/shared.before" ||
  fail "the local shared file changed on a full disk: $(head -c 200 "$st/all_clients.xml" | cat -A)"
logged "$log" 005 "Erreur sur l'enregistrement (Avant SaveToFile) du fichier de config distant localement: $st/all_clients.xml Erreur(EInOutError):Impossible d'écrire le fichier $st/all_clients.xml.tmp: No space left on device"
[ ! -e "$st/all_clients.xml.tmp" ] || fail "the temporary shared file was left"
rm -f "$st"/filler*
tick "$st"
cmp -s "$svc/files/all_clients.xml" "$st/all_clients.xml" ||
  fail "the shared file did not come down once there was room"
whole_log "$log"
echo "PASS"
