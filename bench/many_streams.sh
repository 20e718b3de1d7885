#!/usr/bin/env bash
# Peak resident memory of Stillreel on files of very many video streams: one
# small 8-second H.264 clip 999 times over (stream copy), as an 11 MB
# Matroska file and as a 47 MB MPEG-TS (whose programs list only the first
# streams: the demuxer finds the others as it reads), each as a 3x3 sheet and
# as a single still, RUNS runs each (default 3), with the median.
#
#   bench/many_streams.sh [BUILD_FOLDER] [RUNS]
#
# Goal: the 3x3 sheet under 300 MB on either file. Not a test: it only prints. It needs,
# besides the build: ffmpeg, ffprobe and GNU time (/usr/bin/time, Debian
# package "time"). The file is made once into BUILD_FOLDER/bench/.
set -euo pipefail
build=${1:-build}
runs=${2:-3}
streams=999
for tool in ffmpeg ffprobe /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "many_streams.sh: $tool is missing" >&2; exit 2; }
done

cmake --build "$build" --target stillreel >/dev/null
program="$(cd "$build" && pwd)/bin/stillreel"
work="$(cd "$build" && pwd)/bench"
scratch="$work/many-streams-out"
mkdir -p "$work" "$scratch"
one="$scratch/one.mkv"
maps=()
for ((i = 0; i < streams; i++)); do maps+=(-map 0:v); done
for container in mkv ts; do
  clip="$work/many_streams_$streams.$container"
  [ -f "$clip" ] && continue
  echo "making $clip (once) ..."
  [ -f "$one" ] || ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=64x48:r=25:d=8" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 "$one"
  # MPEG-TS warns for every stream its program table cannot hold: expected.
  ffmpeg -hide_banner -loglevel fatal -y -i "$one" "${maps[@]}" -c copy "$clip"
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Peak resident memory in MB of one headless job on $clip; a failing job ends the bench.
peak() {
  XDG_RUNTIME_DIR="$scratch" /usr/bin/time -v -o "$scratch/time.txt" env QT_QPA_PLATFORM=offscreen \
    "$program" /i "$clip" "$@" /o "$scratch/out.jpg" /x >/dev/null 2>"$scratch/stderr" ||
    { echo "many_streams.sh: the job $* on $clip failed" >&2; cat "$scratch/stderr" >&2; exit 1; }
  awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$scratch/time.txt"
}

chmod 700 "$scratch"
for container in mkv ts; do
  clip="$work/many_streams_$streams.$container"
  echo "$container: $(ffprobe -v error -show_entries format=nb_streams -of csv=p=0 "$clip") video streams," \
    "$(( $(stat -c %s "$clip") / 1024 / 1024 )) MB"
  for job in "3x3 sheet:/m 3x3" "single still at 4 s:/m 1x1 /p 4"; do
    name=${job%%:*}
    read -ra options <<<"${job#*:}"
    peaks=()
    for ((r = 0; r < runs; r++)); do peaks+=("$(peak "${options[@]}")"); done
    goal=""
    [ "$name" = "3x3 sheet" ] && goal="   (goal < 300 MB)"
    printf '  %-22s peak resident memory: median %6.1f MB   (runs: %s)%s\n' \
      "$name" "$(median "${peaks[@]}")" "${peaks[*]}" "$goal"
  done
done
