#!/usr/bin/env bash
# How fast Stillreel makes its pictures, beside the usual command-line ways,
# in one run: medians of RUNS runs each (at least 5), the runs of a pair taken
# in turn so that both see the same machine load, and the ratio of each pair.
#
#   bench/speed.sh [BUILD_FOLDER] [RUNS] [CORES]
#
# CORES confines the whole run (Stillreel and the tools beside it) to that
# many cores with taskset, to see the figures of a smaller machine.
#
#   1. 3x3 sheet at 160x120 of a 10-minute 1280x720 H.264 clip (a keyframe
#      every 250 frames, B-frames): Stillreel headless versus nine
#      `ffmpeg -ss T -i clip -frames:v 1` runs, one after another, at the
#      sheet's nine times.
#   2. Single still at 5:00 of the same clip: Stillreel versus
#      `ffmpeg -ss 300 -i clip -frames:v 1` and versus
#      `ffmpegthumbnailer -t 00:05:00 -s 0` (nearest keyframe only).
#   3. 3x3 sheet of a 60-minute clip (the 10-minute one joined six times with
#      stream copy) versus the same sheet of the 10-minute one.
#   4. 10x10 sheet at 192x108 of a 1920x1080 clip: peak resident memory.
#
# Not a test: it only prints. It needs, besides the build: ffmpeg, ffprobe,
# ffmpegthumbnailer, GNU time (/usr/bin/time, Debian package "time") and, for
# CORES, taskset (util-linux). The
# clips are made once into BUILD_FOLDER/bench/ (a few minutes of encoding).
set -euo pipefail
build=${1:-build}
runs=${2:-5}
cores=${3:-}
if [ -n "$cores" ] && [ -z "${STILLREEL_BENCH_CONFINED:-}" ]; then
  STILLREEL_BENCH_CONFINED=1 exec taskset -c "0-$((cores - 1))" bash "$0" "$build" "$runs"
fi
if (( runs < 5 )); then
  echo "speed.sh: at least 5 runs are needed for a median worth the name" >&2
  exit 2
fi
for tool in ffmpeg ffprobe ffmpegthumbnailer /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "speed.sh: $tool is missing" >&2; exit 2; }
done

cmake --build "$build" --target stillreel stillreel_frameserver >/dev/null
program="$(cd "$build" && pwd)/bin/stillreel"
work="$(cd "$build" && pwd)/bench"
scratch="$work/speed-out"
mkdir -p "$work" "$scratch"
hd10="$work/hd_10min.mp4"
hd60="$work/hd_60min.mp4"
fhd="$work/fhd_5min.mp4"

# --- clips ------------------------------------------------------------------
encode() {  # SIZE SECONDS OUT
  echo "making $3 (once) ..."
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=$1:r=25:d=$2" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 3 -g 250 -keyint_min 250 -sc_threshold 0 "$3"
}
[ -f "$hd10" ] || encode 1280x720 600 "$hd10"
if [ ! -f "$hd60" ]; then
  echo "making $hd60 (once) ..."
  list="$work/hd_60min.txt"
  for _ in 1 2 3 4 5 6; do echo "file '$hd10'"; done >"$list"
  ffmpeg -hide_banner -loglevel error -y -f concat -safe 0 -i "$list" -c copy "$hd60"
fi
[ -f "$fhd" ] || encode 1920x1080 300 "$fhd"

# --- measuring --------------------------------------------------------------
seconds_since() { awk -v from="$1" -v to="$EPOCHREALTIME" 'BEGIN { printf "%.3f", to - from }'; }

# Runs a command quietly and prints its wall time; a failing command ends the bench.
timed() {
  local start=$EPOCHREALTIME
  if ! "$@" >/dev/null 2>"$scratch/stderr"; then
    echo "speed.sh: failed: $*" >&2
    cat "$scratch/stderr" >&2
    exit 1
  fi
  seconds_since "$start"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

stillreel() {  # CLIP OUTPUT ARGS...
  local clip=$1 output=$2
  shift 2
  QT_QPA_PLATFORM=offscreen "$program" /i "$clip" "$@" /o "$output" /x
}

sheet_times=()
for i in 1 2 3 4 5 6 7 8 9; do
  sheet_times+=("$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$hd10" |
    awk -v i="$i" '{ printf "%.3f", $1 / 10 * i }')")
done
nine_ffmpeg_runs() {
  local n=0
  for t in "${sheet_times[@]}"; do
    n=$((n + 1))
    ffmpeg -hide_banner -loglevel error -y -ss "$t" -i "$hd10" -frames:v 1 "$scratch/ffmpeg_$n.jpg" || return 1
  done
}

report() {  # LABEL TIMES...
  local label=$1
  shift
  printf '  %-44s median %6.3f s   (runs: %s)\n' "$label" "$(median "$@")" "$*"
}

echo "cores: $(nproc)"
echo "runs per figure: $runs"

# Warm the page cache and the program once, outside the figures.
stillreel "$hd10" "$scratch/warm.jpg" /m 3x3 /s 160x120 >/dev/null 2>&1 || true
stillreel "$hd60" "$scratch/warm.jpg" /m 3x3 /s 160x120 >/dev/null 2>&1 || true

echo
echo "1. 3x3 sheet at 160x120, 10-minute 1280x720 H.264 (times ${sheet_times[*]} s)"
ours=() theirs=()
for ((r = 0; r < runs; r++)); do
  ours+=("$(timed stillreel "$hd10" "$scratch/sheet.jpg" /m 3x3 /s 160x120)")
  theirs+=("$(timed nine_ffmpeg_runs)")
done
report "Stillreel headless" "${ours[@]}"
report "nine ffmpeg -ss T -frames:v 1" "${theirs[@]}"
sheet10=$(median "${ours[@]}")
echo "  ratio Stillreel / nine ffmpeg: $(ratio "$sheet10" "$(median "${theirs[@]}")")   (target <= 0.35 on 8+ cores, <= 0.8 on 2)"

echo
echo "2. single still at 5:00 of the same clip"
ours=() ffmpeg_still=() thumbnailer=()
for ((r = 0; r < runs; r++)); do
  ours+=("$(timed stillreel "$hd10" "$scratch/still.jpg" /m 1x1 /p 300)")
  ffmpeg_still+=("$(timed ffmpeg -hide_banner -loglevel error -y -ss 300 -i "$hd10" -frames:v 1 "$scratch/ffmpeg_still.jpg")")
  thumbnailer+=("$(timed ffmpegthumbnailer -i "$hd10" -o "$scratch/thumbnailer.jpg" -t 00:05:00 -s 0)")
done
report "Stillreel headless" "${ours[@]}"
report "ffmpeg -ss 300 -frames:v 1" "${ffmpeg_still[@]}"
report "ffmpegthumbnailer -t 00:05:00 -s 0" "${thumbnailer[@]}"
still=$(median "${ours[@]}")
echo "  ratio Stillreel / ffmpeg -ss: $(ratio "$still" "$(median "${ffmpeg_still[@]}")")   (target <= 1.0)"
echo "  ratio Stillreel / ffmpegthumbnailer: $(ratio "$still" "$(median "${thumbnailer[@]}")")   (target <= 2.0)"

echo
echo "3. 3x3 sheet at 160x120, 60-minute clip versus 10-minute clip"
long=() short=()
for ((r = 0; r < runs; r++)); do
  long+=("$(timed stillreel "$hd60" "$scratch/sheet60.jpg" /m 3x3 /s 160x120)")
  short+=("$(timed stillreel "$hd10" "$scratch/sheet10.jpg" /m 3x3 /s 160x120)")
done
report "Stillreel, 60 minutes" "${long[@]}"
report "Stillreel, 10 minutes" "${short[@]}"
echo "  ratio 60 / 10 minutes: $(ratio "$(median "${long[@]}")" "$(median "${short[@]}")")   (target <= 1.3)"

echo
echo "4. 10x10 sheet at 192x108 of a 5-minute 1920x1080 clip: peak resident memory"
peaks=() walls=()
for ((r = 0; r < runs; r++)); do
  start=$EPOCHREALTIME
  /usr/bin/time -v -o "$scratch/time.txt" env QT_QPA_PLATFORM=offscreen \
    "$program" /i "$fhd" /m 10x10 /s 192x108 /o "$scratch/sheet100.jpg" /x >/dev/null 2>&1 ||
    { echo "speed.sh: the 10x10 sheet failed" >&2; exit 1; }
  walls+=("$(seconds_since "$start")")
  peaks+=("$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$scratch/time.txt")")
done
printf '  %-44s median %6.1f MB   (runs: %s)   (target <= 400 MB)\n' "peak resident memory" "$(median "${peaks[@]}")" "${peaks[*]}"
report "wall time (no target)" "${walls[@]}"
