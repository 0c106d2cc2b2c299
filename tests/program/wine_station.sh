# Sourced by the Windows program tests that keep their station on a drive of
# their own, after tests/shell/scratch.sh, with prefix_root set:
# wine_in_prefix ARGS...: scripts/wine-run.sh ARGS on the prefixes under
# prefix_root.
# wine_station: starts the wineserver of the prefix PREFIX_ROOT/null, stopped
# at exit, for every Wine program the test runs, and makes $work that prefix's
# drive K:, so that the station's paths, upper-cased in status files, are the
# same on every run. system32: the prefix's system folder.
# station_fichiers DIR: the check configuration DIR/STATIONW.xml, its watched
# folder K:\data and the external directory K:\out; touch a.log to 90 minutes
# old just before the run.
# check_status_file (tests/shell/status_file.sh) compares the status file
# with tests/program/golden/STATIONW.fichiers.
. "$(dirname "${BASH_SOURCE[0]}")/../shell/status_file.sh"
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

station_fichiers() {
  mkdir -p "$1" "$work/out" "$work/data/d.log"
  # Written in UTF-8 here, stored in Windows-1252 as the stations keep it.
  iconv -f UTF-8 -t CP1252 >"$1/STATIONW.xml" <<'XML'
<?xml version="1.0" encoding="Windows-1252"?>
<Korvane>
  <OutputFile name="fichiers">
    <Test Description="Journaux été" type="10" PerfData="nb.cnt"><LimitYellow>1</LimitYellow><LimitRed>5</LimitRed><Path>K:\data\*.log</Path></Test>
    <Test Description="Taille" type="20" PerfData="taille.cnt"><LimitYellow>3</LimitYellow><LimitRed>5</LimitRed><Path>K:\data\*.log</Path></Test>
    <Test Description="Cachés" type="10"><LimitYellow>0</LimitYellow><LimitRed>1</LimitRed><Path>K:\data\h*.log</Path></Test>
    <Test Description="Anciens" type="10"><LimitYellow>1</LimitYellow><LimitRed>2</LimitRed><Path MaxMinutesOlderThanNow="60">K:\data\*.log</Path></Test>
    <Test Description="Age" type="15"><LimitYellow>120</LimitYellow><LimitRed>240</LimitRed><Filename>K:\data\a.log</Filename><FileNotFoundIsError>1</FileNotFoundIsError></Test>
  </OutputFile>
</Korvane>
XML

  # Two files count: a.log (1500 bytes, 90 minutes old) and the read-only r.log
  # (700 bytes); the hidden, the system and the hidden system file of 1000 bytes
  # each and the folder d.log do not.
  local name size set attributes want
  for name in a.log:1500 r.log:700 h.log:1000 s.log:1000 hs.log:1000; do
    size="${name#*:}"
    head -c "$size" /dev/zero | tr '\0' x >"$work/data/${name%:*}"
  done
  # One attribute a call: Wine's attrib keeps only the last of several.
  for set in "+r r.log" "+h h.log" "+s s.log" "+h hs.log" "+s hs.log"; do
    wine_in_prefix "$system32/attrib.exe" ${set% *} "K:\\data\\${set#* }" >/dev/null
  done
  # attrib's columns, as letters in alphabetical order: "AHS K:\data\hs.log".
  attributes="$(wine_in_prefix "$system32/attrib.exe" 'K:\data\*.log' | tr -d '\r' |
    while read -r line; do
      flags="${line%%K:*}"
      echo "$(grep -o '[A-Z]' <<<"$flags" | sort | tr -d '\n') K:${line#*K:}"
    done)"
  for want in "A K:\\data\\a.log" "AR K:\\data\\r.log" "AH K:\\data\\h.log" "AS K:\\data\\s.log" \
    "AHS K:\\data\\hs.log"; do
    grep -qxF "$want" <<<"$attributes" || fail "attributes not set (\"$want\"): $attributes"
  done
}
