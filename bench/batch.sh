#!/usr/bin/env bash
# A folder of twenty 2-minute clips: one batch run against twenty single runs
# one after another, each a 3x3 sheet at 160x120, in one run, side by side.
#
#   bench/batch.sh [BUILD_FOLDER] [RUNS]
#
# Medians of RUNS runs each (at least 3), the two taken in turn so that both
# see the same machine load. Not a test: it only prints. It needs, besides the
# build, ffmpeg; the clips are made once into BUILD_FOLDER/bench/batch-clips/
# (about a minute of encoding).
set -euo pipefail
build=${1:-build}
runs=${2:-3}
(( runs >= 3 )) || { echo "batch.sh: at least 3 runs are needed" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "batch.sh: ffmpeg is missing" >&2; exit 2; }

cmake --build "$build" --target stillreel stillreel_frameserver >/dev/null
program="$(cd "$build" && pwd)/bin/stillreel"
work="$(cd "$build" && pwd)/bench"
clips="$work/batch-clips"
scratch="$work/batch-out"
mkdir -p "$clips" "$scratch/run"
chmod 700 "$scratch/run"
export XDG_RUNTIME_DIR="$scratch/run" QT_QPA_PLATFORM=offscreen

for i in $(seq -w 1 20); do
  clip="$clips/clip$i.mp4"
  [ -f "$clip" ] && continue
  echo "making $clip (once) ..."
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=640x360:r=25:d=120" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 250 "$clip"
done

seconds_since() { awk -v from="$1" -v to="$EPOCHREALTIME" 'BEGIN { printf "%.3f", to - from }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

batch_run() {
  rm -rf "$scratch/batch" && mkdir -p "$scratch/batch"
  local start=$EPOCHREALTIME
  "$program" --batch --grid 3x3 --size 160x120 --output-dir "$scratch/batch" "$clips" >/dev/null 2>&1
  seconds_since "$start"
}
single_runs() {
  rm -rf "$scratch/single" && mkdir -p "$scratch/single"
  local start=$EPOCHREALTIME
  for clip in "$clips"/clip*.mp4; do
    "$program" /i "$clip" /m 3x3 /s 160x120 /o "$scratch/single/$(basename "$clip" .mp4).jpg" >/dev/null 2>&1
  done
  seconds_since "$start"
}

batch_times=() single_times=()
for _ in $(seq "$runs"); do
  batch_times+=("$(batch_run)")
  single_times+=("$(single_runs)")
done
[ "$(ls "$scratch/batch" | wc -l)" = 20 ] && [ "$(ls "$scratch/single" | wc -l)" = 20 ] ||
  { echo "batch.sh: not every sheet was made" >&2; exit 1; }
batch=$(median "${batch_times[@]}") single=$(median "${single_times[@]}")
printf 'twenty 2-minute clips, 3x3 at 160x120, %s cores, medians of %s runs\n' "$(nproc)" "$runs"
printf '  one batch run           %8.3f s\n' "$batch"
printf '  twenty single runs      %8.3f s\n' "$single"
printf '  batch / single          %8.2f\n' "$(awk -v a="$batch" -v b="$single" 'BEGIN { print a / b }')"
