# Sourced by the peer scripts that choose their port.
# free_port: a port of 127.0.0.1 that was free a moment ago (listens_as tells
# whether the server got it).
# port_in_use PORT: true when something listens on PORT.
# peer_port GIVEN: GIVEN (a port the caller was told to use) or else a free
# port, printed; false, with the reason on standard error, when it is taken.
# listens_as PORT PID: waits (at most 10 s) until process PID listens on PORT;
# false when it did not, or ended first.
free_port() {
  /usr/bin/python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

port_in_use() { ss -Hltn "sport = :$1" | grep -q .; }

peer_port() {
  local port="${1:-}"
  [ -n "$port" ] || port="$(free_port)"
  if port_in_use "$port"; then
    echo "port $port is already in use" >&2
    return 1
  fi
  echo "$port"
}

listens_as() {
  local port="$1" pid="$2"
  for _ in $(seq 1 100); do
    ss -Hltnp "sport = :$port" | grep -q "pid=$pid," && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
