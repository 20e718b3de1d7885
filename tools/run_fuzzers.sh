#!/usr/bin/env bash
# Runs the fuzz targets for longer than the tests do, all at once, one process
# each, and prints one summary line per target. Builds the fuzz preset first.
#
#   tools/run_fuzzers.sh [SECONDS [TARGET ...]]     default: 600 s, every target
#
# Targets are the names under tests/fuzz (settings_file, command_line, ...).
# Each keeps its growing corpus in build-fuzz/fuzz/TARGET/corpus, writes any
# crashing input to build-fuzz/fuzz/TARGET/artifacts/ and its log to
# build-fuzz/fuzz/TARGET/long-run.log. The status is non-zero when any target
# found a fault. A crash input that shows a real fault belongs, once fixed, in
# tests/fuzz/TARGET/ as a regression seed.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift $(( $# > 0 ? 1 : 0 ))
build=build-fuzz

cmake --preset fuzz >/dev/null && cmake --build "$build" -j "${JOBS:-6}" >/dev/null || exit 1

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/*_fuzzer.cpp; do
    name=$(basename "$source" _fuzzer.cpp)
    [ -d "tests/fuzz/$name" ] && targets+=("$name")
  done
fi


export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
pids=()
for name in "${targets[@]}"; do
  # The options the test uses (written by tests/fuzz/CMakeLists.txt), with our time limit.
  mapfile -t options <"$build/fuzz/$name/options.txt"
  log=$build/fuzz/$name/long-run.log
  echo "fuzz_$name: ${seconds} s, log $log"
  "$build/bin/fuzz_$name" -max_total_time="$seconds" "${options[@]}" >"$log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  wait "${pids[$i]}"
  status=$?
  log=$build/fuzz/$name/long-run.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cover=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    echo "fuzz_$name: clean, ${runs:-?} runs, ${rate:-?} per second, ${cover:-cov: ?}"
  else
    failed=1
    echo "fuzz_$name: FAULT (status $status); see $log and $build/fuzz/$name/artifacts/"
  fi
done
exit $failed
