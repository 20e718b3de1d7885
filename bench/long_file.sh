#!/usr/bin/env bash
# Peak resident memory and time of Stillreel on very long files, whose
# containers index every frame: a 10-hour 160x90 H.264 clip at 25 fps with
# AAC audio (900,000 frames; one minute encoded, joined 600 times with stream
# copy) as MP4, beside ffprobe opening the same file. Rows: ffprobe, a 3x3
# sheet, a 10x10 sheet, a single still at 5 hours, the --thumbnail of a file
# manager, and the 3x3 and the thumbnail again under a 2 GiB address-space
# cap (ulimit -v), where thread stacks and per-thread malloc arenas count too.
# RUNS runs each (default 3), with the median.
#
#   bench/long_file.sh [BUILD_FOLDER] [RUNS]
#
# STILLREEL_BENCH_DAY=1 adds a 24-hour 160x90 60 fps clip (5,184,000 frames;
# it takes minutes to make and some 2 GB of disk, so it is left out of
# routine runs).
#
# Goals: a sheet's peak within ffprobe's peak plus 150 MB on the 10-hour
# file; at most 600 MB on the 24-hour one, the thumbnail too; no failure
# under the cap. Not a test: it only prints. It needs, besides the build:
# ffmpeg, ffprobe and GNU time (/usr/bin/time, Debian package "time"). The
# clips are made once into BUILD_FOLDER/bench/.
set -euo pipefail
build=${1:-build}
runs=${2:-3}
for tool in ffmpeg ffprobe /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "long_file.sh: $tool is missing" >&2; exit 2; }
done

cmake --build "$build" --target stillreel >/dev/null
program="$(cd "$build" && pwd)/bin/stillreel"
work="$(cd "$build" && pwd)/bench"
scratch="$work/long-file-out"
mkdir -p "$work" "$scratch"
chmod 700 "$scratch"

# long CLIP SIZE RATE MINUTES: one minute encoded, joined MINUTES times.
long() {
  local clip=$1 size=$2 rate=$3 minutes=$4
  [ -f "$clip" ] && return
  echo "making $clip (once) ..."
  local minute="$scratch/minute_${size}_$rate.mp4" list="$scratch/list.txt"
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=$size:r=$rate:d=60" \
    -f lavfi -i "sine=frequency=440:sample_rate=16000:duration=60" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 250 -bf 3 -c:a aac -b:a 24k -shortest "$minute"
  for ((m = 0; m < minutes; m++)); do echo "file '$minute'"; done >"$list"
  ffmpeg -hide_banner -loglevel error -y -f concat -safe 0 -i "$list" -c copy "$clip"
  rm -f "$minute" "$list"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# "MB SECONDS" of one run; a failing run ends the bench.
measure() {
  XDG_RUNTIME_DIR="$scratch" QT_QPA_PLATFORM=offscreen /usr/bin/time -v -o "$scratch/time.txt" "$@" \
    >/dev/null 2>"$scratch/stderr" ||
    { echo "long_file.sh: $* failed" >&2; cat "$scratch/stderr" >&2; exit 1; }
  awk -F': ' '/Maximum resident set size/ { mb = $2 / 1024 }
              /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = p[n] + (n > 1 ? p[n - 1] * 60 : 0) }
              END { printf "%.1f %.2f", mb, s }' "$scratch/time.txt"
}

row() {  # NAME GOAL_MB COMMAND...
  local name=$1 goal=$2
  shift 2
  local peaks=() times=()
  for ((r = 0; r < runs; r++)); do
    read -r mb seconds <<<"$(measure "$@")"
    peaks+=("$mb")
    times+=("$seconds")
  done
  local peak
  peak=$(median "${peaks[@]}")
  local note=""
  [ -n "$goal" ] && note=$(awk -v p="$peak" -v g="$goal" 'BEGIN { printf "(goal <= %.0f MB: %s)", g, p <= g ? "met" : "MISSED" }')
  printf '  %-26s peak %7.1f MB   time %6.2f s   %s\n' "$name" "$peak" "$(median "${times[@]}")" "$note"
  last_peak=$peak
}

capped() {  # NAME COMMAND...: passes or fails under a 2 GiB address-space cap
  local name=$1
  shift
  if (ulimit -v $((2 * 1024 * 1024)) && XDG_RUNTIME_DIR="$scratch" QT_QPA_PLATFORM=offscreen "$@" \
      >/dev/null 2>"$scratch/stderr"); then
    printf '  %-26s under a 2 GiB cap: made\n' "$name"
  else
    printf '  %-26s under a 2 GiB cap: FAILED (%s)\n' "$name" "$(tail -n 1 "$scratch/stderr")"
  fi
}

bench_clip() {  # CLIP SHEET_GOAL (empty: ffprobe + 150 MB)
  local clip=$1 sheet_goal=${2:-}
  echo "$(basename "$clip"): $(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$clip") frames," \
    "$(($(stat -c %s "$clip") / 1024 / 1024)) MB"
  row "ffprobe" "" ffprobe -v error -show_format -show_streams "$clip"
  [ -z "$sheet_goal" ] && sheet_goal=$(awk -v p="$last_peak" 'BEGIN { print p + 150 }')
  local out="$scratch/out.jpg"
  row "3x3 sheet" "$sheet_goal" "$program" /i "$clip" /m 3x3 /o "$out" /x
  row "10x10 sheet" "$sheet_goal" "$program" /i "$clip" /m 10x10 /o "$out" /x
  row "single still at 5 hours" "" "$program" /i "$clip" /m 1x1 /p 18000 /o "$out" /x
  row "--thumbnail -s 256" "$sheet_goal" "$program" --thumbnail -s 256 "$clip" "$scratch/thumb.png"
  capped "3x3 sheet" "$program" /i "$clip" /m 3x3 /o "$out" /x
  capped "--thumbnail -s 256" "$program" --thumbnail -s 256 "$clip" "$scratch/thumb.png"
}

ten="$work/long_10h_25fps.mp4"
long "$ten" 160x90 25 600
bench_clip "$ten"
if [ "${STILLREEL_BENCH_DAY:-0}" = 1 ]; then
  day="$work/long_24h_60fps.mp4"
  long "$day" 160x90 60 1440
  bench_clip "$day" 600
fi
