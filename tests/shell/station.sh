# Sourced by the tests and benchmarks that run the Linux agent: the files of a
# station in a scratch directory.

# station DIR EXE HOST OUTPUT [TESTS]: DIR/korvane (a copy of EXE), korvane.ini
# naming HOST and DIR/out as the external directory, a real shared file (the
# placeholder a tick creates otherwise is no XML, and its failing report run
# would make the tick one with errors) and HOST.xml: one OutputFile named
# OUTPUT that holds the Test elements TESTS. No logger.
station() {
  mkdir -p "$1/out"
  cp "$2" "$1/korvane"
  printf '[Config]\nhost=%s\ndir=%s\n' "$3" "$1/out" >"$1/korvane.ini"
  printf '<r/>' >"$1/all_clients.xml"
  printf '<r><OutputFile name="%s">%s</OutputFile></r>' "$4" "${5:-}" >"$1/$3.xml"
}

# files_test DIR: a type-10 test (described "F") counting DIR/data/*.log, and
# one such file for it to count.
files_test() {
  mkdir -p "$1/data"
  printf 'x' >"$1/data/a.log"
  printf '<Test Description="F" type="10"><Path>%s</Path></Test>' "$1/data/*.log"
}

# file_logger DIR [LOGGER...]: DIR/AppLogger.xml, every line to DIR/korvane.log
# and to the Logger elements given.
file_logger() {
  local dir="$1"
  shift
  printf '%s\n' '<Loggers Version="1.2"><AllStations><AllApplications>' \
    '<Logger class="TFileLogger" NiveauMax="255" LogSpecifique="0"><FileName>.\korvane.log</FileName></Logger>' \
    "$@" '</AllApplications></AllStations></Loggers>' >"$dir/AppLogger.xml"
}
