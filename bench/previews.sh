#!/usr/bin/env bash
# Seek-bar previews at the defaults (a tile every 10 s, 320 px wide, 10x10
# sheets) of a 1080p H.264 clip with B-frames at 6 Mbit/s, once with 2-second
# GOPs (as streaming encodes have) and once with 10-second GOPs, against the FFmpeg
# tool making the same sheets two ways: `fps=1/10,scale,tile`, which decodes
# every frame, and the same after `-skip_frame nokey`, which decodes the
# keyframes only (fast, but its tiles are the keyframes before the times, not
# the frames on screen at them).
#
#   bench/previews.sh [BUILD_FOLDER] [RUNS]
#   PREVIEWS_MINUTES=120 bench/previews.sh      # the two-hour film (720 tiles)
#
# PREVIEWS_MINUTES sets the clips' length (default 10: 60 tiles); the clips are
# made once into BUILD_FOLDER/bench/previews-clips/ (about 450 MB and a
# minute of encoding for every 10 minutes of clip; a two-hour pair is 11 GB). Medians of RUNS runs each (at least 3), the three taken in turn so
# that all see the same machine load; the peak memory of the last run of
# each. Not a test: it only prints.
set -euo pipefail
build=${1:-build}
runs=${2:-3}
minutes=${PREVIEWS_MINUTES:-10}
(( runs >= 3 )) || { echo "previews.sh: at least 3 runs are needed" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "previews.sh: ffmpeg is missing" >&2; exit 2; }

cmake --build "$build" --target stillreel >/dev/null
program="$(cd "$build" && pwd)/bin/stillreel"
work="$(cd "$build" && pwd)/bench"
clips="$work/previews-clips"
scratch="$work/previews-out"
mkdir -p "$clips" "$scratch"
export QT_QPA_PLATFORM=offscreen

make_clip() {  # make_clip GOP_SECONDS
  local clip="$clips/film-${minutes}min-gop$1.mp4"
  if [ ! -f "$clip" ]; then
    echo "making $clip (once) ..." >&2
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=1920x1080:r=25:d=$((minutes * 60))" \
      -c:v libx264 -preset superfast -pix_fmt yuv420p -b:v 6M -maxrate 6M -bufsize 12M \
      -x264-params "bframes=3:keyint=$(($1 * 25)):min-keyint=$(($1 * 25)):scenecut=0" "$clip.part.mp4"
    mv "$clip.part.mp4" "$clip"
  fi
  echo "$clip"
}

seconds_since() { awk -v from="$1" -v to="$EPOCHREALTIME" 'BEGIN { printf "%.3f", to - from }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Runs a command, printing its wall time; its peak memory goes to the file named.
timed() {  # timed MEMORY_FILE COMMAND...
  local memory=$1 start=$EPOCHREALTIME
  shift
  /usr/bin/time -f '%M' -o "$memory" "$@" >/dev/null 2>&1
  seconds_since "$start"
}

stillreel_run() {
  rm -rf "$scratch/stillreel" && mkdir -p "$scratch/stillreel"
  timed "$scratch/stillreel.kb" "$program" --previews "$scratch/stillreel" "$1"
}
ffmpeg_run() {  # ffmpeg_run CLIP [INPUT OPTIONS...]
  local clip=$1
  shift
  rm -rf "$scratch/ffmpeg" && mkdir -p "$scratch/ffmpeg"
  timed "$scratch/ffmpeg.kb" ffmpeg -hide_banner -loglevel error -y "$@" -i "$clip" \
    -vf "fps=1/10,scale=320:-2,tile=10x10" -q:v 3 "$scratch/ffmpeg/%d.jpg"
}

printf 'previews of a %s-minute 1080p H.264 clip at the defaults (%s tiles), %s cores, medians of %s runs\n' \
  "$minutes" "$(( (minutes * 60 + 9) / 10 ))" "$(nproc)" "$runs"
printf '  %-11s %12s %12s %12s %10s %10s\n' "GOP" "stillreel" "ffmpeg all" "ffmpeg key" "all/ours" "key/ours"
for gop in 2 10; do
  clip=$(make_clip "$gop")
  ours=() all=() key=()
  for _ in $(seq "$runs"); do
    ours+=("$(stillreel_run "$clip")")
    all+=("$(ffmpeg_run "$clip")")
    key+=("$(ffmpeg_run "$clip" -skip_frame nokey)")
  done
  [ -f "$scratch/stillreel/$(basename "$clip" .mp4).trickplay/previews.json" ] ||
    { echo "previews.sh: stillreel made no previews of $clip" >&2; exit 1; }
  o=$(median "${ours[@]}") a=$(median "${all[@]}") k=$(median "${key[@]}")
  printf '  %-11s %10.2f s %10.2f s %10.2f s %10.2f %10.2f\n' "${gop} s" "$o" "$a" "$k" \
    "$(awk -v a="$a" -v o="$o" 'BEGIN { print a / o }')" "$(awk -v k="$k" -v o="$o" 'BEGIN { print k / o }')"
  printf '  %-11s %10s MB %9s MB\n' "  peak" "$(( $(cat "$scratch/stillreel.kb") / 1024 ))" \
    "$(( $(cat "$scratch/ffmpeg.kb") / 1024 ))"
done
