#!/bin/sh
# Runs the built cable-impedance and compares its output, error output and
# exit status with what they must be, one group of cases a run.
# Usage: end_to_end.sh [--group GROUP] [EMULATOR...] TOOL
# Groups (cases when none is given):
#   cases              every build's, on any system and runner;
#   unicode-arguments  arguments beyond ASCII: a multi-byte separator and
#                      the invisible characters (not for a Windows program,
#                      which gets its arguments in the ANSI code page:
#                      CABLE_TEST_ANSI_ONLY set);
#   streams            locales and streams as a POSIX system has them:
#                      regional separators, pipes that pause, many files,
#                      failed writes (CABLE_TEST_LOCALES names where the
#                      test locales were built);
#   memory-limits      the tool under a limit of virtual memory (for a
#                      build that no emulator or sanitizer runs).
# A group that cannot run here says why and exits with status 77, a skip;
# it never passes. A line end of CR LF in the output counts as LF (a Windows
# build writes text that way). LOCALEDEF_BYTE_ORDER (--big-endian or
# --little-endian) builds the test's locale for a target of the other byte
# order.
set -u
group=cases
if [ "${1:-}" = --group ]; then
  group="$2"
  shift 2
fi
tool="$*"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
checks=0
environment=""

# skip WHY: the group cannot run here.
skip() {
  echo "skipped: the $group group cannot run here: $1"
  exit 77
}

# finish: the group's count, and its status.
finish() {
  echo "$group: $((checks - failures)) passed, $failures failed"
  [ "$failures" -eq 0 ] || exit 1
  exit 0
}

# check NAME EXPECTED_STATUS EXPECTED_STDOUT EXPECTED_STDERR -- ARGS...
# (stdin from $work/in when it exists; $environment prefixes the command)
check() {
  name="$1" status="$2" out="$3" err="$4"
  shift 5
  if [ -f "$work/in" ]; then
    $environment $tool "$@" <"$work/in" >"$work/out" 2>"$work/err"
  else
    $environment $tool "$@" </dev/null >"$work/out" 2>"$work/err"
  fi
  got_status=$?
  compare "$name" "$status" "$out" "$err"
}

# compare NAME EXPECTED_STATUS EXPECTED_STDOUT EXPECTED_STDERR: checks
# $got_status, $work/out and $work/err of a run.
compare() {
  name="$1" status="$2" out="$3" err="$4"
  got_out="$(sed 's/\r$//' "$work/out")"
  got_err="$(sed 's/\r$//' "$work/err")"
  checks=$((checks + 1))
  ok=1
  [ "$got_status" = "$status" ] || ok=0
  [ "$got_out" = "$out" ] || ok=0
  [ "$got_err" = "$err" ] || ok=0
  if [ "$ok" -eq 0 ]; then
    failures=$((failures + 1))
    printf 'FAIL %s\n  status: %s (want %s)\n  stdout: %s\n  want:   %s\n  stderr: %s\n  want:   %s\n' \
      "$name" "$got_status" "$status" "$got_out" "$out" "$got_err" "$err"
  fi
}

tab="$(printf '\t')"
nl='
'
usage="usage: cable-impedance [--guarded] [--separator C] [--] INDUCTANCE CAPACITANCE
       cable-impedance --batch [--guarded] [--separator C] [--delimiter C] [--header]
                       [--columns L,C] [--output lines|tsv|csv|json] [--jobs N] [FILE...]"
separator_rule="--separator takes one character that is not a digit, '+', '-', 'E', 'e', a space, a backslash, or a control or invisible character"
good="55.1329989851134${tab}Round - 55 Ohm"
fifty="50${tab}Round - 50 Ohm"

# Arguments beyond ASCII: a multi-byte separator; bidirectional controls and
# invisible format characters, escaped in a message and refused as a
# separator.
unicode_arguments() {
  check "multi-byte separator" 0 "55٫1329989851134${nl}Round - 55 Ohm" "" -- --separator=٫ 207 68٫1
  for case in '\302\255:00AD' '\330\234:061C' '\341\240\216:180E' '\342\200\216:200E' '\342\200\252:202A' \
              '\342\200\256:202E' '\342\201\244:2064' '\342\201\246:2066' '\357\273\277:FEFF'; do
    character="$(printf "${case%%:*}")"
    printf '1\t2%s\n' "$character" >"$work/in"
    check "batch: U+${case##*:} is escaped" 1 "error: '2\\u${case##*:}' is not a valid floating point value." "" \
      -- --batch --separator=.
    rm -f "$work/in"
    check "U+${case##*:} is no separator" 2 "" "cable-impedance: $separator_rule, not '\\u${case##*:}'$nl$usage" \
      -- "--separator=$character" 207 68.1
  done
}

# Locales and streams as a POSIX system has them; CABLE_TEST_LOCALES names
# where the test locales were built (tab_point, digit_point, letter_point,
# backslash_point).
streams() {
  printf '207\t68.1\n' >"$work/in"
  for case in tab_point:'\t' digit_point:1 letter_point:e backslash_point:'\\'; do
    environment="env LOCPATH=$CABLE_TEST_LOCALES LC_ALL=${case%%:*}.UTF-8"
    check "batch: regional separator ${case##*:} is replaced by ." 0 "55.1329989851134${tab}Round - 55 Ohm" \
      "cable-impedance: the decimal separator of the regional settings, '${case##*:}', is a digit, '+', '-', 'E', 'e', a space, a backslash, or a control or invisible character; '.' is used instead" \
      -- --batch
  done
  environment=""
  rm -f "$work/in"

  # A locale that is not installed: "." with a word on stderr.
  environment="env LC_ALL=xx_NOWHERE.UTF-8"
  check "a locale that is not installed" 0 "55.1329989851134${nl}Round - 55 Ohm" \
    "cable-impedance: the locale 'xx_NOWHERE.UTF-8' is not installed; '.' is the decimal separator" -- 207 68.1
  environment=""

  # 10,000 files under a limit of 1,024 open files: each is opened in turn.
  mkdir "$work/many"
  i=0
  while [ $i -lt 10000 ]; do printf '250\t100\n' >"$work/many/$i"; i=$((i + 1)); done
  (ulimit -n 1024 && exec $tool --batch --separator=. $(i=0; while [ $i -lt 10000 ]; do
    echo "$work/many/$i"; i=$((i + 1)); done) >"$work/out" 2>"$work/err")
  got_status=$?
  checks=$((checks + 1))
  if [ "$got_status" -ne 0 ] || [ -s "$work/err" ] || [ "$(wc -l <"$work/out")" -ne 10000 ]; then
    failures=$((failures + 1)); echo "FAIL 10,000 files under ulimit -n 1024: status $got_status, $(head -c 200 "$work/err")"
  fi
  rm -rf "$work/many"

  # A pipe that pauses: the row before the pause is written while the tool
  # waits (the writer goes on only once it is there, or after 20 s).
  for jobs in 1 4; do
    mkfifo "$work/fifo"
    : >"$work/out"
    $tool --batch --separator=. --jobs=$jobs >"$work/out" 2>"$work/err" <"$work/fifo" &
    reader=$!
    exec 3>"$work/fifo"
    printf '207\t68.1\n' >&3
    i=0
    while [ $i -lt 200 ] && [ ! -s "$work/out" ]; do sleep 0.1; i=$((i + 1)); done
    shown="$(cat "$work/out")"
    printf '250\t100\n' >&3
    exec 3>&-
    wait $reader
    got_status=$?
    checks=$((checks + 1))
    if [ "$shown" != "$good" ]; then
      failures=$((failures + 1)); echo "FAIL --jobs=$jobs: the row before a pause is not written while the tool waits"
    fi
    compare "--jobs=$jobs: the rows after a pause" 0 "$good${nl}50${tab}Round - 50 Ohm" ""
    rm -f "$work/fifo"
  done

  # A pipe whose first record comes late: the rows, the header row and
  # the field names are those of the same bytes from a file, in every
  # format, with and without a header; a byte order mark split by a pause
  # is dropped all the same. Each case: a name, the options, then the
  # pieces, each written after a pause.
  late_case() {
    name="$1" options="$2"
    shift 2
    : >"$work/whole"
    for piece in "$@"; do piece_bytes "$piece" >>"$work/whole"; done
    # shellcheck disable=SC2086
    $tool --batch --separator=. $options <"$work/whole" >"$work/want" 2>"$work/want-err"
    want_status=$?
    mkfifo "$work/fifo"
    # shellcheck disable=SC2086
    $tool --batch --separator=. $options >"$work/out" 2>"$work/err" <"$work/fifo" &
    reader=$!
    exec 3>"$work/fifo"
    for piece in "$@"; do
      sleep 0.3
      piece_bytes "$piece" >&3
    done
    exec 3>&-
    wait $reader
    got_status=$?
    rm -f "$work/fifo"
    compare "a pipe in pieces as a file: $name $options" "$want_status" "$(sed 's/\r$//' "$work/want")" \
      "$(sed 's/\r$//' "$work/want-err")"
  }
  # A piece: a printf format, or @FILE for a file's bytes.
  piece_bytes() {
    case "$1" in
      @*) cat "${1#@}" ;;
      *) printf "$1" ;;
    esac
  }
  for format in tsv csv json; do
    late_case "a late record after the header" "--delimiter=, --header --columns=2,3 --output=$format" \
      'Name,L,C\n' 'x,207,68.1\n'
    late_case "a late first record" "--delimiter=, --output=$format" '' '250,100,RG-58\n207,68.1,RG-59\n'
    late_case "a late TAB record after the header" "--header --output=$format" 'L\tC\tName\n' '207\t68.1\tRG-58\n'
  done
  printf 'Name,L,C\nx,207,68.1\n' >"$work/in"
  check "a header names the fields" 0 "Name,L,C,root,ohms,error${nl}x,207,68.1,55.1329989851134,55," "" \
    -- --batch --separator=. --delimiter=, --header --columns 2,3 --output csv
  late_case "a byte order mark split by a pause" "" '\357' '\273\277207\t68.1\n250\t100\n'
  late_case "a byte order mark split by a pause, then LF" "" '\357' '\273\277\n207\t68.1\n'
  late_case "a byte order mark split by a pause, CSV" "--delimiter=, --columns=2,3" '\357' '\273\277"A\nB",207,68.1\n'
  printf '\357\273\277207\t68.1\n250\t100\n' >"$work/in"
  check "a byte order mark" 0 "$good$nl$fifty" "" -- --batch --separator=.
  # Lines of exactly 1 MiB without their line end compute, whether CR and
  # LF come in one read or apart, or the input ends at the CR; a byte more
  # is too long.
  { printf '250\t'; head -c $((1048576 - 7)) /dev/zero | tr '\0' ' '; printf '100'; } >"$work/mib"
  late_case "1 MiB, CR, a pause, LF" "" "@$work/mib" '\r' '\n207\t68.1\n'
  late_case "1 MiB, a pause, CR LF" "" "@$work/mib" '\r\n207\t68.1\n'
  { cat "$work/mib"; printf '\r\n207\t68.1\n'; } >"$work/in"
  check "a line of 1 MiB and CR LF" 0 "$fifty$nl$good" "" -- --batch --separator=.
  { cat "$work/mib"; printf '\r'; } >"$work/in"
  check "a line of 1 MiB ending in a lone CR" 0 "$fifty" "" -- --batch --separator=.
  { cat "$work/mib"; printf ' \n'; } >"$work/in"
  check "a line of 1 MiB and a byte" 1 "error: the line is longer than 1048576 bytes." "" -- --batch --separator=.
  rm -f "$work/in" "$work/mib"

  # Which side failed, and why.
  $tool --batch --separator=. <"$work" >"$work/out" 2>"$work/err"
  got_status=$?
  compare "batch: stdin is a directory" 1 "" "cable-impedance: cannot read stdin: Is a directory"
  for arguments in --help --version "--batch --separator=."; do
    printf '207\t68.1\n' | $tool $arguments >/dev/full 2>"$work/err"
    got_status=$?
    : >"$work/out"
    compare "$arguments to a full disk" 1 "" "cable-impedance: cannot write stdout: No space left on device"
    printf '207\t68.1\n' | $tool $arguments >&- 2>"$work/err"
    got_status=$?
    compare "$arguments to a closed stdout" 1 "" "cable-impedance: cannot write stdout: Bad file descriptor"
  done
}

# Memory under a limit of virtual memory: the least limit under which ten
# rows go through, then a little above it for a long line.
memory_limits() {
  i=0
  while [ $i -lt 10 ]; do printf '207\t68.1\n'; i=$((i + 1)); done >"$work/good"
  low=1000 high=1000000
  while [ $((high - low)) -gt 16 ]; do
    middle=$(((low + high) / 2))
    if (ulimit -v $middle && $tool --batch --separator=. <"$work/good" >/dev/null 2>&1); then
      high=$middle
    else
      low=$middle
    fi
  done 2>/dev/null
  good="$(i=0; while [ $i -lt 10 ]; do echo "55.1329989851134${tab}Round - 55 Ohm"; i=$((i + 1)); done)"
  # A line of 1,000,000 bytes needs more than 256 KiB: the rows before it are
  # written all the same.
  { cat "$work/good"; head -c 1000000 /dev/zero | tr '\0' x; echo; } >"$work/in"
  (ulimit -v $((high + 256)) && exec $tool --batch --separator=. <"$work/in" >"$work/out" 2>"$work/err")
  got_status=$?
  compare "batch out of memory keeps the finished rows" 1 "$good" "cable-impedance: out of memory"
  # A line of 30 MB is not held: 16 MiB more are enough, and its row says why.
  { cat "$work/good"; head -c 30000000 /dev/zero | tr '\0' 7; printf '\n250\t100\n'; } >"$work/in"
  (ulimit -v $((high + 16384)) && exec $tool --batch --separator=. <"$work/in" >"$work/out" 2>"$work/err")
  got_status=$?
  compare "batch: a 30 MB line in flat memory" 1 "$good
error: the line is longer than 1048576 bytes.
50${tab}Round - 50 Ohm" ""
  rm -f "$work/in"
}

case "$group" in
  cases) ;;
  unicode-arguments)
    [ -z "${CABLE_TEST_ANSI_ONLY:-}" ] || skip "the tool gets its arguments in the ANSI code page"
    unicode_arguments
    finish
    ;;
  streams)
    [ -n "${CABLE_TEST_LOCALES:-}" ] || skip "CABLE_TEST_LOCALES names no test locales"
    streams
    finish
    ;;
  memory-limits)
    (ulimit -v unlimited) 2>/dev/null || skip "the shell cannot limit virtual memory"
    memory_limits
    finish
    ;;
  *)
    echo "end_to_end.sh: unknown group '$group'"
    exit 2
    ;;
esac

# The cases of every build.

check "example with ." 0 "55.1329989851134${nl}Round - 55 Ohm" "" -- --separator=. 207 68.1
check "example with ," 0 "55,1329989851134${nl}Round - 55 Ohm" "" -- --separator=, 207 68,1
check "guarded" 0 "Square Root: 55.1329989851134${nl}Rounded Value: 55 Ohm" "" -- --guarded --separator=. 207 68.1
check "guarded zero capacitance" 0 "Error: Division by zero" "" -- --guarded --separator=. 207 68,1
check "not a number" 1 "" "cable-impedance: '68,1' is not a valid floating point value." -- --separator=. 207 68,1
check "division by zero" 1 "" "cable-impedance: Floating point division by zero." -- --separator=. 5 0
check "lines before a failure stay" 1 "3.16227766016838E26" "cable-impedance: Invalid floating point operation." -- --separator=. 1e30 1e-20
check "negative text after --" 1 "" "cable-impedance: Invalid floating point operation." -- --separator=. -- -207 68.1
# The 18-digit step in extended precision decides the last digit.
check "last digit of the 18-digit step" 0 "162.454218095039${nl}Round - 162 Ohm" "" -- --separator=. 10 0.3789117
check "last digit, with ," 0 "72,0696180838103${nl}Round - 72 Ohm" "" -- --separator=, 835,2 160,80
check "last digit, guarded" 0 "Square Root: 187.515765102997${nl}Rounded Value: 188 Ohm" "" -- --guarded --separator=. 1301 37.0
printf '10\t0,3789117\n835,2\t160,80\n226,0\t135,84\n1301\t37,0\n420000000000\t0,2741\n' >"$work/in"
check "batch: last digits with ," 0 "162,454218095039${tab}Round - 162 Ohm
72,0696180838103${tab}Round - 72 Ohm
40,7887487662081${tab}Round - 41 Ohm
187,515765102997${tab}Round - 188 Ohm
39144443,8754578${tab}Round - 39144444 Ohm" "" -- --batch --separator=,
check "batch guarded: last digits with ," 0 "Square Root: 162,454218095039${tab}Rounded Value: 162 Ohm
Square Root: 72,0696180838102${tab}Rounded Value: 72 Ohm
Square Root: 40,7887487662081${tab}Rounded Value: 41 Ohm
Square Root: 187,515765102997${tab}Rounded Value: 188 Ohm
Square Root: 39144443,8754578${tab}Rounded Value: 39144444 Ohm" "" -- --batch --guarded --separator=,
rm -f "$work/in"
check "separator of two characters" 2 "" "cable-impedance: $separator_rule, not 'ab'$nl$usage" -- --separator=ab 207 68.1
check "the exponent letter as separator" 2 "" "cable-impedance: $separator_rule, not 'e'$nl$usage" -- --separator=e 1e5 1
check "single mode quotes the text exactly" 1 "" "cable-impedance: '68.1${tab}5' is not a valid floating point value." -- --separator=. 207 "68.1${tab}5"
check "the decimal separator is the delimiter" 2 "" \
  "cable-impedance: the decimal separator ';' is also the column delimiter; give --separator or --delimiter another one$nl$usage" \
  -- --batch --separator=';' --delimiter=';'
check "one text" 2 "" "cable-impedance: expected two texts, INDUCTANCE and CAPACITANCE, got 1$nl$usage" -- 207
check "unknown option" 2 "" "cable-impedance: unknown option '--bogus'$nl$usage" -- --bogus 207 68.1
check "version" 0 "cable-impedance 1.0.0.0" "" -- --version
check "version, short" 0 "cable-impedance 1.0.0.0" "" -- -V
check "separator from the locale when none is given" 0 "55.1329989851134${nl}Round - 55 Ohm" "" -- 207 68.1

# A German locale, built here, puts "," in force when no separator is given.
# Without the locale the case shows nothing, so that fails.
if localedef ${LOCALEDEF_BYTE_ORDER:-} -i de_DE -f UTF-8 "$work/de_DE.UTF-8" 2>"$work/localedef-errors"; then
  environment="env LOCPATH=$work LC_ALL=de_DE.UTF-8"
  check "separator from a German locale" 0 "55,1329989851134${nl}Round - 55 Ohm" "" -- 207 68,1
  # A regional separator equal to the delimiter still reads quoted decimals.
  printf '207,"68,1"\n' >"$work/in"
  check "a German locale's separator in a , file" 0 "55,1329989851134${tab}Round - 55 Ohm" "" -- --batch --delimiter=,
  rm -f "$work/in"
  environment=""
else
  checks=$((checks + 1))
  failures=$((failures + 1))
  echo "FAIL separator from a German locale: localedef could not build de_DE.UTF-8"
  cat "$work/localedef-errors"
fi

printf '207\t68.1\n5\t0\n' >"$work/in"
check "batch example: a failed row gives status 1" 1 "55.1329989851134${tab}Round - 55 Ohm${nl}error: Floating point division by zero." "" -- --batch --separator=.
printf '207\t68.1\r\n 250 \t 100 \n1e30\t1e-20\n250\nx\ty\tz\n\n100\t100' >"$work/in"
check "batch: CR, spaces, failures, no TAB, extra TAB, blank line skipped, no final newline" 1 \
"55.1329989851134${tab}Round - 55 Ohm
50${tab}Round - 50 Ohm
3.16227766016838E26${tab}error: Invalid floating point operation.
error: '' is not a valid floating point value.
error: 'x' is not a valid floating point value.
31.6227766016838${tab}Round - 32 Ohm" "" -- --batch --separator=.
printf '207\t68.1\r\n\r\n\n' >"$work/in"
check "batch: blank lines at the end are skipped" 0 "55.1329989851134${tab}Round - 55 Ohm" "" -- --batch --separator=.
printf '207\t68.1\t5\n2\r07\t1\n\\\t1\n1\t2\0003\n' >"$work/in"
check "batch: TAB, CR, backslash and NUL inside a field are escaped" 1 "error: '68.1\\t5' is not a valid floating point value.
error: '2\\r07' is not a valid floating point value.
error: '\\\\' is not a valid floating point value.
error: '2\\03' is not a valid floating point value." "" -- --batch --separator=.
printf '1234567\t8\n12345678\t9\n   207.5000\t68\n2070000000\n1234567\t8\t9\n' >"$work/in"
check "batch: a TAB at the eighth byte, past it, none in a long line, a second one" 1 "12422.595340749${tab}Round - 12423 Ohm
37037.0355185185${tab}Round - 37037 Ohm
55.240117561744${tab}Round - 55 Ohm
error: '' is not a valid floating point value.
error: '8\\t9' is not a valid floating point value." "" -- --batch --separator=.
printf '\357\273\277207\t68.1\n207\t68.1\302\240\n\342\200\2135\t1\n1\t\001\302\205\357\273\277\n' >"$work/in"
check "batch: a byte order mark at the start is dropped, invisible characters in messages escaped" 1 \
"55.1329989851134${tab}Round - 55 Ohm
error: '68.1\\u00A0' is not a valid floating point value.
error: '\\u200B5' is not a valid floating point value.
error: '\\u0001\\u0085\\uFEFF' is not a valid floating point value." "" -- --batch --separator=.
# Encodings: a UTF-16 file is refused after the rows before it; the first
# byte that is not UTF-8 is named once, with its line, and its row goes on.
printf '207\t68.1\n' >"$work/first"
printf '\377\376\062\000\060\000' >"$work/utf16"
check "batch: a UTF-16 file is refused" 1 "55.1329989851134${tab}Round - 55 Ohm" \
  "cable-impedance: cannot read $work/utf16: it is UTF-16 text (it starts with a UTF-16 byte order mark); save it as UTF-8" \
  -- --batch --separator=. "$work/first" "$work/utf16" "$work/first"
printf 'A;207;68,1\nB\351;250;100\nC\351;250;100\n' >"$work/in"
check "batch: the first byte that is not UTF-8 is named with its line" 0 \
  "55,1329989851134${tab}Round - 55 Ohm${nl}50${tab}Round - 50 Ohm${nl}50${tab}Round - 50 Ohm" \
  "cable-impedance: warning: stdin, line 2, is not UTF-8: its bytes are kept as they stand, and json writes U+FFFD for them" \
  -- --batch --separator=, --delimiter=';' --columns=2,3
rm -f "$work/first" "$work/utf16"
printf '207\t68,1\n' >"$work/in"
check "batch guarded: a zero capacitance gives status 1" 1 "Error: Division by zero" "" -- --batch --guarded --separator=.
rm -f "$work/in"

# CSV records: "printf input", the expected lines of --columns 2,3, then
# the expected status. A quoted field holds line breaks and its record stays
# one row; wrong quoting is an error row naming the field.
csv_case() {
  printf "$2" >"$work/in"
  check "csv: $1" "$4" "$3" "" -- --batch --separator=. --delimiter=, --columns=2,3
}
csv_case "a line break in a name" '"Cable\nA",207,68.1\nB,250,100\n' "$good${nl}50${tab}Round - 50 Ohm" 0
csv_case "CR LF in a note" 'A,207,68.1,"two\r\nlines"\r\nB,250,100\r\n' "$good${nl}50${tab}Round - 50 Ohm" 0
csv_case "doubled quotes" '"say ""hi""","207","68.1"\n' "$good" 0
csv_case "a quote never closed" 'A,207,"68.1\nB,250,100\n' "error: the quote of field 3 is never closed." 1
csv_case "text after the closing quote" 'A,207,"6"8.1\nB,250,100\n' \
  "error: field 3 has text after its closing quote.${nl}50${tab}Round - 50 Ohm" 1
csv_case "a quote inside a bare field is text" 'A,207,6"8.1\n' "error: '6\"8.1' is not a valid floating point value." 1
csv_case "CR alone ends a record" 'A,207,68.1\rB,250,100\r' "$good${nl}50${tab}Round - 50 Ohm" 0
csv_case "a blank line is skipped, empty fields give an empty row" 'A,207,68.1\n\n,,\r\n;;,,\nB,250,100' \
  "$good$nl${nl}error: '' is not a valid floating point value.${nl}50${tab}Round - 50 Ohm" 1
rm -f "$work/in"

# Several inputs: each gives the rows it gives alone, in order; no record,
# quote or byte order mark runs on into the next input. "files" are printf
# formats, one file each, "-" for stdin (the first format given as stdin).
inputs_case() {
  name="$1" status="$2" out="$3" formats="$4"
  shift 4
  set -f
  arguments="" n=0
  rm -f "$work/in"
  for format in $formats; do
    n=$((n + 1))
    if [ "$format" = - ]; then
      arguments="$arguments -"
    else
      printf "$format" >"$work/input$n"
      arguments="$arguments $work/input$n"
    fi
  done
  [ -n "${stdin_format:-}" ] && printf "$stdin_format" >"$work/in"
  # shellcheck disable=SC2086
  check "several inputs: $name" "$status" "$out" "" -- --batch --separator=. "$@" $arguments
  set +f
  rm -f "$work/in" "$work"/input*
}
inputs_case "TAB without a last line end, then a file" 0 "$good$nl$fifty" '207\t68.1 250\t100\n'
inputs_case "TAB without a last line end, then three empty files" 0 "$good" '207\t68.1 %s %s %s'
inputs_case "a file with a byte order mark after one without a last line end" 0 "$good$nl$fifty" \
  '207\t68.1 \357\273\277250\t100\n'
inputs_case "a lone CR at one input's end, LF at the next one's start" 0 "$good$nl$fifty" '207\t68.1\r \n250\t100\n'
inputs_case "CSV without a last line end, then a file" 0 "$good$nl$fifty" 'A,207,68.1 B,250,100\n' \
  --delimiter=, --columns=2,3
inputs_case "CSV: a lone CR at one input's end, LF at the next one's start" 0 "$good$nl$fifty" \
  'A,207,68.1\r \nB,250,100\n' --delimiter=, --columns=2,3
inputs_case "CSV: an open quote at an input's end" 1 "error: the quote of field 3 is never closed.$nl$fifty" \
  'A,207,"68.1 B,250,100\n' --delimiter=, --columns=2,3
one_two="1,2,22.3606797749979,22,"
inputs_case "1,2 three times" 0 "inductance,capacitance,root,ohms,error$nl$one_two$nl$one_two$nl$one_two" \
  '1,2 1,2 1,2' --delimiter=, --output=csv
stdin_format='207\t68.1'
inputs_case "stdin twice" 0 "$good" '- -'
inputs_case "stdin between files without a last line end" 0 "$good$nl$good$nl$fifty" '207\t68.1 - 250\t100'
stdin_format=""


# A stream far longer than the tool's buffers: every line gets its answer.
i=0
: >"$work/in"
while [ $i -lt 20000 ]; do printf '250\t100\n'; i=$((i + 1)); done >"$work/in"
$tool --batch --separator=. <"$work/in" >"$work/out" 2>"$work/err"
got_status=$?
checks=$((checks + 1))
if [ "$got_status" -ne 0 ] || [ "$(wc -l <"$work/out")" -ne 20000 ] || [ "$(sed 's/\r$//' "$work/out" | sort -u)" != "50${tab}Round - 50 Ohm" ]; then
  failures=$((failures + 1)); echo "FAIL long batch stream"
fi

finish
