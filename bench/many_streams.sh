#!/usr/bin/env bash
# Peak resident memory of Stillreel on a file of very many video streams: an
# 11 MB Matroska file holding one small 8-second H.264 clip 999 times over
# (stream copy), as a 3x3 sheet and as a single still, RUNS runs each
# (default 3), with the median.
#
#   bench/many_streams.sh [BUILD_FOLDER] [RUNS]
#
# Goal: the 3x3 sheet under 300 MB. Not a test: it only prints. It needs,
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
clip="$work/many_streams_$streams.mkv"

if [ ! -f "$clip" ]; then
  echo "making $clip (once) ..."
  one="$scratch/one.mkv"
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=64x48:r=25:d=8" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 "$one"
  maps=()
  for ((i = 0; i < streams; i++)); do maps+=(-map 0:v); done
  ffmpeg -hide_banner -loglevel error -y -i "$one" "${maps[@]}" -c copy "$clip"
fi
echo "file: $(ffprobe -v error -show_entries format=nb_streams -of csv=p=0 "$clip") video streams," \
  "$(( $(stat -c %s "$clip") / 1024 / 1024 )) MB"

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Peak resident memory in MB of one headless job; a failing job ends the bench.
peak() {
  XDG_RUNTIME_DIR="$scratch" /usr/bin/time -v -o "$scratch/time.txt" env QT_QPA_PLATFORM=offscreen \
    "$program" /i "$clip" "$@" /o "$scratch/out.jpg" /x >/dev/null 2>"$scratch/stderr" ||
    { echo "many_streams.sh: the job $* failed" >&2; cat "$scratch/stderr" >&2; exit 1; }
  awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$scratch/time.txt"
}

chmod 700 "$scratch"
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
