#!/usr/bin/env bash
# Demo: installs what is missing, builds the agent, prepares a run directory
# with the bundled demo configuration and a few sample files of varied ages
# and sizes, runs one tick of the agent there and shows the status files it
# wrote.
#
# With --delivery it also starts the reference configuration service and the
# SMTP server of the tests (tests/peers/) on loopback and points the station
# at them: the shared configuration comes down from the service with
# forwarding switched on, the station's own file goes up, and each status file
# is e-mailed and uploaded instead of staying in out/.
set -euo pipefail

delivery=0
[ "${1:-}" = "--delivery" ] && delivery=1

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KORVANE_BUILD_DIR:-${root}/build}"
export KORVANE_BUILD_DIR="$build_dir"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" korvane
exe="${build_dir}/korvane"
if [ ! -x "$exe" ]; then
  echo "demo: the agent was not built: ${exe} is missing" >&2
  exit 1
fi

# The run directory holds what a station holds beside the agent: the
# executable, its settings file and the check configurations; out/ stands for
# the Big Brother client's external directory.
run="${build_dir}/demo-run"
files="${run}/files"
out="${run}/out"
rm -rf "$run"
mkdir -p "$out" "$files/logs" "$files/inbox" "$files/backup"
cp "$exe" "$run/korvane"
printf '[Config]\nhost=DEMO-STATION\ndir=%s\n' "$out" >"$run/korvane.ini"

escaped="$(printf '%s' "$files" | sed 's/[\\|&]/\\&/g')"
for config in all_clients.xml DEMO-STATION.xml; do
  sed "s|@DEMO_FILES@|${escaped}|g" "$root/demo/$config" >"$run/$config"
done

# sample NAME BYTES MINUTES_AGO
now="$(date +%s)"
sample() {
  head -c "$2" /dev/zero | tr '\0' 'x' >"$1"
  touch -d "@$((now - $3 * 60))" "$1"
}
sample "$files/logs/app1.log" 12000 2
sample "$files/logs/app2.log" 40000 30
sample "$files/logs/app3.log" 150000 120
sample "$files/logs/app4.log" 900 4320
sample "$files/logs/.hidden.log" 5000 10 # hidden: neither counted nor summed
mkdir -p "$files/logs/rotated.log"        # a directory: not counted either
sample "$files/logs/notes.txt" 300 60     # does not match the masks
sample "$files/inbox/order1.dat" 700 5
sample "$files/inbox/order2.dat" 1500 45
sample "$files/inbox/order3.dat" 2300 180
sample "$files/inbox/order4.dat" 3100 1440
sample "$files/backup/nightly.bak" 250000 1560

echo
echo "demo: sample files (modified, bytes, name) in ${files}"
(cd "$files" && find . -mindepth 2 \( -type d -printf '  %TY-%Tm-%Td %TH:%TM %8s %P/\n' \) \
  -o -printf '  %TY-%Tm-%Td %TH:%TM %8s %P\n' | sort -k4)

shown="$out"
if [ "$delivery" -eq 1 ]; then
  peers="${run}/peers"
  stop_peers() {
    for peer in soapservice smtp; do
      if [ -f "${peers}/${peer}/pid" ]; then
        bash "$root/tests/peers/${peer}.sh" stop "${peers}/${peer}" || true
      fi
    done
  }
  trap stop_peers EXIT
  for peer in soapservice smtp; do
    mkdir -p "${peers}/${peer}"
    bash "$root/tests/peers/${peer}.sh" start "${peers}/${peer}" >"${peers}/${peer}.log" 2>&1 || {
      echo "demo: the ${peer} peer did not start; its log follows" >&2
      cat "${peers}/${peer}.log" >&2
      exit 1
    }
    set -a
    . "${peers}/${peer}/env"
    set +a
  done
  printf '[Delivery]\nConfigServiceHost=%s\nResultMailFrom=%s\nResultMailTo=%s\n' \
    "$KORVANE_SOAP_HOST" korvane@demo-station.example bb@example.org >>"$run/korvane.ini"
  # The shared file lives on the service, with both forwardings switched on;
  # the station starts from the old-dated placeholder and takes the copy.
  forward="<ResultFileViaEmail SMTPSERVER=\"${KORVANE_SMTP_HOST}\" SMTPPORT=\"${KORVANE_SMTP_PORT}\"/>"
  forward="${forward}<ResultFileViaWebService/>"
  sed "s|<Korvane>|<Korvane>${forward}|" "$run/all_clients.xml" \
    >"${KORVANE_SOAP_DIR}/files/all_clients.xml"
  rm -f "$run/all_clients.xml"
  shown="${KORVANE_SOAP_DIR}/results"
  echo
  echo "demo: configuration service at ${KORVANE_SOAP_URL}"
  echo "demo: SMTP server at ${KORVANE_SMTP_HOST}:${KORVANE_SMTP_PORT}," \
    "messages in ${KORVANE_SMTP_MAILDIR}/new"
fi

echo
echo "demo: running one tick in ${run}"
status=0
(cd "$run" && timeout 120 ./korvane --once </dev/null) || status=$?
if [ "$status" -ne 0 ]; then
  echo "demo: korvane --once ended with status ${status}" >&2
fi

# Status files are Windows-1252 text with CR LF line ends: shown here in the
# terminal's encoding, each CR LF drawn as ^M$ (and a bare LF as $).
shopt -s nullglob
if [ "$delivery" -eq 1 ]; then
  same() { cmp -s "$1" "$2" && echo yes || echo no; }
  echo
  echo "demo: all_clients.xml came down from the service:" \
    "$(same "$run/all_clients.xml" "${KORVANE_SOAP_DIR}/files/all_clients.xml")"
  echo "demo: DEMO-STATION.xml went up to the service:" \
    "$(same "$run/DEMO-STATION.xml" "${KORVANE_SOAP_DIR}/files/DEMO-STATION.xml")"
  echo "demo: left in ${out}: $(ls -A "$out" | tr '\n' ' ')"
  echo "demo: e-mails received (subject: attachment):"
  /usr/bin/python3 "$root/tests/fixtures/received_mail.py" "$KORVANE_SMTP_MAILDIR" \
    "Korvane: DEMO-STATION" | awk '/^subject /{s = substr($0, 9)} /^attachment /{print "  " s ": " $2}'
fi
written=("$shown"/*)
if [ "${#written[@]}" -eq 0 ]; then
  echo "demo: no status file was written to ${shown}" >&2
  exit 1
fi
for f in "${written[@]}"; do
  echo
  echo "=== status file $(basename "$f") (${f})"
  iconv -f WINDOWS-1252 -t UTF-8 "$f" | sed -e 's/\r$/^M/' -e 's/$/$/'
done
exit "$status"
