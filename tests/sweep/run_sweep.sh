#!/usr/bin/env bash
# The sweep of broken inputs: runs the headless program on one input made by
# tools/make_broken_inputs.sh with one grid, under a time limit, and checks
#   - the run ends by itself, without a signal or a sanitizer report;
#   - status 0 comes with a valid JPEG of the size the grid and the clip give
#     at the output path; any other status with a clear "title: text" message;
#   - the inputs are unchanged (checksums and listing), and nothing is written
#     but the output picture and the script folder (the run's XDG_RUNTIME_DIR):
#     not the program's folder, not HOME, not TMPDIR.
#
#   run_sweep.sh setup PROGRAM MODULE WORK          a program copy for the runs
#   run_sweep.sh case WORK INPUTS NAME GRID RESULT  one run (RESULT: fail, picture or either)
#
# An input without read permission is run as the user "nobody" through setpriv
# when the sweep runs as root; the run is skipped (status 77) when that cannot be.
set -uo pipefail
readonly kSkipped=77
readonly kTimeLimit=${STILLREEL_SWEEP_SECONDS:-120}
readonly kUnprivilegedUser=nobody

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

setup() {  # setup PROGRAM MODULE WORK
  rm -rf "$3/program"
  mkdir -p "$3/program/bin" "$3/program/lib/stillreel"
  cp "$1" "$3/program/bin/stillreel"
  cp "$2" "$3/program/lib/stillreel/"
  chmod -R a+rX "$3/program"
}

# The size a picture must have: the clip's own for a single still, else the sheet's.
expected_size() {  # expected_size GRID WIDTH HEIGHT
  local columns=${1%x*} rows=${1#*x}
  if [ "$columns" -eq 1 ] && [ "$rows" -eq 1 ]; then
    echo "$2x$3"
  else
    echo "$(( ($2 + 5) * columns + 5 ))x$(( ($3 + 5) * rows + 5 + 90 ))"
  fi
}

check_picture() {  # check_picture PATH SIZE
  [ -f "$1" ] || { fail "status 0 without a picture at the output path"; return; }
  local magic size
  magic=$(head -c 3 "$1" | od -An -tx1 | tr -d ' \n')
  [ "$magic" = ffd8ff ] || fail "the output is not JPEG data (starts with $magic)"
  size=$(ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0:s=x "$1")
  [ "$size" = "mjpeg${2:+x}$2" ] || fail "the output is '$size', not a JPEG of $2"
  local decode
  decode=$(ffmpeg -nostdin -v error -i "$1" -f null - 2>&1)
  [ -z "$decode" ] || fail "the output JPEG does not decode cleanly: $decode"
}

check_ending() {  # check_ending STATUS STDERR
  if [ "$1" -eq 124 ] || [ "$1" -eq 137 ]; then
    fail "the run did not end within $kTimeLimit s"
  elif [ "$1" -ge 128 ]; then
    fail "the run ended by signal $(( $1 - 128 ))"
  fi
  if grep -qE 'Sanitizer|runtime error:' "$2"; then fail "sanitizer report:"; cat "$2"; fi
}

check_outcome() {  # check_outcome STATUS RESULT STDERR PICTURE SIZE
  if [ "$1" -eq 0 ]; then
    [ "$2" != fail ] || fail "status 0 for an input that cannot give a picture"
    check_picture "$4" "$5"
  else
    [ "$2" != picture ] || fail "status $1 for an input that gives a picture"
    grep -qE '^[^: ][^:]*: .' "$3" || fail "status $1 without a clear message"
  fi
}

check_untouched() {  # check_untouched WORK INPUTS RUN_FOLDER
  (cd "$2" && sha256sum --quiet -c SHA256SUMS) || fail "an input changed"
  local listing
  listing=$(cd "$2" && find . -mindepth 1 ! -name LISTING \( -type d -printf '%p %y %m\n' -o -printf '%p %y %m %s\n' \) | sort)
  [ "$listing" = "$(cat "$2/LISTING")" ] || fail "the inputs folder changed: $(diff <(echo "$listing") "$2/LISTING")"
  local written
  written=$(cd "$3" && find out home tmp -mindepth 1 ! -path out/picture.jpg)
  [ -z "$written" ] || fail "written outside the output path and the script folder: $written"
  written=$(cd "$1/program" && find . -mindepth 1 ! -path ./bin ! -path ./bin/stillreel ! -path ./lib \
    ! -path ./lib/stillreel ! -path ./lib/stillreel/libstillreel-frameserver.so)
  [ -z "$written" ] || fail "written into the program's folder: $written"
}

# Sets `prefix` to the command that runs what follows it as USER.
user_prefix() {  # user_prefix USER
  prefix=(setpriv --reuid="$1" --regid="$(id -g "$1")" --clear-groups --inh-caps=-all)
}

# Runs the program copy headless with a private environment; prints the status.
run_program() {  # run_program WORK RUN_FOLDER INPUT GRID [AS_USER]
  local prefix=()
  [ -z "${5:-}" ] || user_prefix "$5"
  timeout -k 10 "$kTimeLimit" "${prefix[@]}" env -i PATH="$PATH" HOME="$2/home" TMPDIR="$2/tmp" \
    XDG_RUNTIME_DIR="$2/run" QT_QPA_PLATFORM=offscreen \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
    "$1/program/bin/stillreel" /i "$3" /m "$4" /o "$2/out/picture.jpg" /x >"$2/stdout" 2>"$2/stderr"
  echo $?
}

# The user to run an input as: nobody for an unreadable input when root, else
# ourselves. Skips the run when nobody cannot be used or cannot reach the program.
run_as() {  # run_as INPUT PROGRAM
  [ "$(id -u)" -eq 0 ] && [ -e "$1" ] && [ ! -d "$1" ] && [ "$(stat -c %a "$1")" = 0 ] || return 0
  if ! command -v setpriv >/dev/null || ! id "$kUnprivilegedUser" >/dev/null 2>&1; then
    echo "SKIPPED: running as root, and no setpriv or user $kUnprivilegedUser to run the unreadable input as" >&2
    exit $kSkipped
  fi
  local prefix
  user_prefix "$kUnprivilegedUser"
  if ! "${prefix[@]}" test -x "$2"; then
    echo "SKIPPED: running as root, and $kUnprivilegedUser cannot run $2 (a folder on its path is closed)" >&2
    exit $kSkipped
  fi
  echo "$kUnprivilegedUser"
}

run_case() {  # run_case WORK INPUTS NAME GRID RESULT
  local work inputs name=$3 grid=$4 result=$5
  work=$(cd "$1" && pwd) inputs=$(cd "$2" && pwd)
  local folder=$work/runs/$name-$grid input=$inputs/$name user status size
  user=$(run_as "$input" "$work/program/bin/stillreel") || exit $?
  rm -rf "$folder"
  mkdir -p "$folder"/{out,home,tmp,run}
  chmod 0700 "$folder/run"
  [ -z "$user" ] || chown -R "$user" "$folder"
  status=$(run_program "$work" "$folder" "$input" "$grid" "$user")
  echo "$name with $grid${user:+ as $user}: status $status"
  sed 's/^/  stderr: /' "$folder/stderr"
  read -r _ width height < <(grep "^$name " "$inputs/sizes.txt")
  [ "$width" = - ] && size= || size=$(expected_size "$grid" "$width" "$height")
  check_ending "$status" "$folder/stderr"
  check_outcome "$status" "$result" "$folder/stderr" "$folder/out/picture.jpg" "$size"
  check_untouched "$work" "$inputs" "$folder"
  [ "$failures" -eq 0 ] && echo "PASS" || exit 1
}

case "${1:-}" in
  setup) shift; setup "$@" ;;
  case) shift; run_case "$@" ;;
  *) echo "usage: run_sweep.sh setup PROGRAM MODULE WORK | case WORK INPUTS NAME GRID RESULT" >&2; exit 2 ;;
esac
