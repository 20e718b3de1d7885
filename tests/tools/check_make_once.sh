#!/usr/bin/env bash
# tools/make_once.sh runs its command when there is no stamp, when a key file
# or the FFmpeg version changed and after a failed run, and not otherwise. A
# stand-in ffmpeg on the PATH tells the version.
# Usage: check_make_once.sh MAKE_ONCE WORK_DIR
set -uo pipefail
make_once=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
key="$work/script.sh" stamp="$work/out.stamp" runs="$work/runs"
echo 'echo one' >"$key"
: >"$runs"
mkdir -p "$work/bin"
ffmpeg_version() { printf '#!/bin/sh\necho "ffmpeg version %s"\n' "$1" >"$work/bin/ffmpeg"; chmod +x "$work/bin/ffmpeg"; }
ffmpeg_version 5.1.6
export PATH="$work/bin:$PATH"

failures=0
# make STATUS: make_once with a command that counts its runs and ends with STATUS.
make() { bash "$make_once" "$stamp" "$key" -- bash -c "echo run >>'$runs'; exit $1" >/dev/null 2>&1; }
expect() {  # expect NAME RUNS
  local count
  count=$(wc -l <"$runs")
  if [ "$count" -ne "$2" ]; then
    echo "FAIL $1: the command has run $count times, expected $2"
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}

make 0; expect first_run_runs 1
make 0; expect unchanged_key_runs_nothing 1
echo 'echo two' >"$key"
make 0; expect changed_key_file_runs_again 2
rm -f "$stamp"
make 0; expect missing_stamp_runs_again 3
echo 'echo three' >"$key"
make 1; expect changed_key_file_runs_again_and_fails 4
make 0; expect failed_run_leaves_no_stamp 5
make 0; expect after_a_success_nothing_runs 5
ffmpeg_version 6.0
make 0; expect another_ffmpeg_runs_again 6
make 0; expect the_same_ffmpeg_runs_nothing 6
exit $((failures > 0))
