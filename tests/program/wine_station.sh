# Sourced by the Windows program tests that keep their station on a drive of
# their own, after tests/shell/scratch.sh, with prefix_root set:
# wine_in_prefix ARGS...: scripts/wine-run.sh ARGS on the prefixes under
# prefix_root.
# wine_station: starts the wineserver of the prefix PREFIX_ROOT/null, stopped
# at exit, for every Wine program the test runs, and makes $work that prefix's
# drive K:, so that the station's paths, upper-cased in status files, are the
# same on every run. system32: the prefix's system folder.
wine_run="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/wine-run.sh"
wine_in_prefix() { bash "$wine_run" --prefix-root "$prefix_root" "$@"; }

wine_station() {
  local drive="${prefix_root}/null/dosdevices/k:"
  at_exit wine_in_prefix --stop
  wine_in_prefix --start
  system32="${prefix_root}/null/drive_c/windows/system32"
  ln -sfn "$work" "$drive"
  at_exit rm -f "$drive"
}
