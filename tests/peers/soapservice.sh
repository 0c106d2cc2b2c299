#!/usr/bin/env bash
# The reference configuration service (tests/peers/soap_service/, on gSOAP) on
# 127.0.0.1, serving the files under DIR, for the delivery tests.
#   soapservice.sh start DIR   builds the service (once per version of its
#                              sources), starts it on a free port, waits until
#                              it listens, writes DIR/pid and DIR/env
#   soapservice.sh stop DIR    stops it by the process id in DIR/pid
#
# The service keeps the configuration files in DIR/files, the result files it
# receives in DIR/results, every request as received in DIR/requests, and
# reads a test's wishes from DIR/control (server.cpp lists them). A test that
# needs a service of its own runs $KORVANE_SOAP_SERVER MYDIR in the background
# and reads its port from MYDIR/port once that file exists.
#
# The build lives in a cache directory named after a hash of the sources and
# of the code generator's version, so that only the first start compiles
# (about 20 s); the generated code is GPL and stays there, out of the agent.
set -euo pipefail

action="${1:?usage: soapservice.sh start|stop DIR}"
dir="$(realpath -m "${2:?usage: soapservice.sh start|stop DIR}")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
sources="$here/soap_service"
path=/bb_ConfigClient/Korvane_WebService.exe/soap/echoservice

. "$(dirname "${BASH_SOURCE[0]}")/../shell/stop_by_pid.sh"
stop() { stop_by_pid "$dir"; }

# Prints the path of the built service, building it first when needed.
build() {
  local hash cache
  # The installed gSOAP's version from the package database: soapcpp2 itself,
  # even asked for its version, writes generated files into its directory.
  hash="$( (cat "$sources/service.h" "$sources/server.cpp"
    dpkg-query -W -f='${Version}' gsoap libgsoap-dev 2>/dev/null) | sha256sum | cut -c1-16)"
  cache="${KORVANE_PEER_CACHE:-${KORVANE_BUILD_DIR:-$root/build}/peer-cache}/soapservice-$hash"
  if [ ! -x "$cache/korvane_soap_service" ]; then
    echo "building the service in $cache" >&2
    rm -rf "$cache.tmp" && mkdir -p "$cache.tmp"
    (
      cd "$cache.tmp"
      soapcpp2 -S -L -x -1 -t -I/usr/share/gsoap/import "$sources/service.h" >soapcpp2.log 2>&1 ||
        { cat soapcpp2.log >&2; exit 1; }
      g++ -std=c++17 -O1 -Wall -I. -o korvane_soap_service "$sources/server.cpp" soapC.cpp \
        soapServer.cpp -lgsoap++ >&2
    )
    rm -rf "$cache" && mv "$cache.tmp" "$cache"
  fi
  echo "$cache/korvane_soap_service"
}

start() {
  command -v soapcpp2 >/dev/null && [ -e /usr/include/stdsoap2.h ] || {
    echo "gSOAP is not installed (scripts/packages.txt: gsoap, libgsoap-dev)" >&2
    exit 1
  }
  local server port="" pid
  server="$(build)"
  mkdir -p "$dir"
  rm -f "$dir/port"
  "$server" "$dir" "${KORVANE_SOAP_PORT:-0}" >>"$dir/service.log" 2>&1 </dev/null &
  pid=$!
  echo "$pid" >"$dir/pid"
  for _ in $(seq 1 100); do
    if [ -s "$dir/port" ]; then
      port="$(cat "$dir/port")"
      ss -Hltn "sport = :$port" | grep -q . && break
      port=""
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "the service did not start listening; its log follows" >&2
    cat "$dir/service.log" >&2 || true
    stop
    exit 1
  fi
  cat >"$dir/env" <<EOF
KORVANE_SOAP_HOST=127.0.0.1:$port
KORVANE_SOAP_URL=http://127.0.0.1:$port$path
KORVANE_SOAP_DIR=$dir
KORVANE_SOAP_SERVER=$server
EOF
  echo "the service listens on 127.0.0.1:$port (log: $dir/service.log)"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *)
    echo "usage: soapservice.sh start|stop DIR" >&2
    exit 2
    ;;
esac
