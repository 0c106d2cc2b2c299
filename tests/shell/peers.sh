# Sourced by the shell tests that talk to the peers (tests/peers/).
# need_peer KEY...: each KEY from the environment, else from the peers' env
# files under KORVANE_PEERS_DIR (a run by hand); skips (77) when one is
# missing, fails when the peers were started and it is missing still.
need_peer() {
  local key env_file k v
  for env_file in "${KORVANE_PEERS_DIR:-/nonexistent}"/*/env; do
    [ -f "$env_file" ] || continue
    while IFS='=' read -r k v; do
      [ -n "$k" ] && [ -z "${!k:-}" ] && export "$k=$v"
    done <"$env_file"
  done
  for key in "$@"; do
    if [ -z "${!key:-}" ]; then
      echo "SKIP: $key unset (scripts/test.sh starts the peers)"
      [ -n "${KORVANE_PEERS_DIR:-}" ] && exit 1
      exit 77
    fi
  done
}
