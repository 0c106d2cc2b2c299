# Sourced by the tests that compare a status file with a golden one, after
# tests/shell/scratch.sh.
# check_status_file GOLDEN STATUS_FILE VERSION BEFORE AFTER [PROGRAM]: the
# status file, byte for byte, against GOLDEN with @NOW@ (the time in its
# header, which must lie between the epoch seconds BEFORE and AFTER of the
# run), @VERSION@ and @PROGRAM@ (the path its Application line names) filled
# in; a difference is shown line by line, both sides read as Windows-1252.
check_status_file() {
  local golden="$1" status_file="$2" version="$3" before="$4" after="$5" program="${6:-}"
  local header made made_at
  [ -f "$status_file" ] || fail "no status file in $(dirname "$status_file"): $(ls -lR "$(dirname "$status_file")")"
  header="$(head -n 1 "$status_file" | tr -d '\r')"
  made="${header#*:* }" # after "HOST:colour "
  [[ "$made" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] ||
    fail "header \"$header\" does not end in a date-time"
  made_at="$(date -d "$made" +%s)"
  [ "$made_at" -ge $((before - 1)) ] && [ "$made_at" -le $((after + 1)) ] ||
    fail "header time $made is not the time of the run"
  program="${program//\\/\\\\}"
  sed -e "s/@NOW@/${made}/" -e "s/@VERSION@/${version}/" -e "s|@PROGRAM@|${program}|" "$golden" >"$work/want"
  cmp -s "$status_file" "$work/want" ||
    fail "the status file differs from the golden one:
$(diff <(iconv -f CP1252 -t UTF-8 "$work/want" | cat -A) <(iconv -f CP1252 -t UTF-8 "$status_file" | cat -A))"
}
