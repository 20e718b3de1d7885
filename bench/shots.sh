#!/usr/bin/env bash
# What cells one to a shot cost, beside FFmpeg's own scene-detection pass.
#
#   bench/shots.sh [BUILD_FOLDER] [RUNS]
#
# Rows, medians of RUNS paired runs (at least 3, taken in turn so that both
# sides see the same machine load), on a 1080p clip of 14 shots of 0.5 s to
# 20 s (the script makes it):
#   1. a 4x4 sheet at 320x180 with Pick=shots against
#      ffmpeg -i CLIP -vf scale=256:144,scdet -f null - (the same detection
#      on the same downscaled pictures): time, goal at most 1.2 times;
#   2. the same sheet evenly spaced, for scale.
# Not a test: it only prints. It needs, besides the build, ffmpeg and GNU
# time (Debian package time); the clip is made once into
# BUILD_FOLDER/bench/shot-clips/.
set -euo pipefail
build=${1:-build}
runs=${2:-3}
(( runs >= 3 )) || { echo "shots.sh: at least 3 runs are needed" >&2; exit 2; }
for tool in ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "shots.sh: $tool is missing" >&2; exit 2; }
done

cmake --build "$build" --target stillreel >/dev/null
program="$(cd "$build" && pwd)/bin/stillreel"
work="$(cd "$build" && pwd)/bench"
clips="$work/shot-clips"
scratch="$work/shot-out"
mkdir -p "$clips" "$scratch/run" "$scratch/even/stillreel" "$scratch/shots/stillreel"
chmod 700 "$scratch/run"
export XDG_RUNTIME_DIR="$scratch/run" QT_QPA_PLATFORM=offscreen
printf '[Setting]\nPick=even\n' >"$scratch/even/stillreel/stillreel.ini"
printf '[Setting]\nPick=shots\n' >"$scratch/shots/stillreel/stillreel.ini"

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
clip="$clips/shots1080.mp4"
if [ ! -f "$clip" ]; then
  # Moving pictures of different kinds, joined by hard cuts: 99.5 s in all.
  seconds=(0.5 20 1 6 0.8 12 2 4 15 0.6 9 3 18 7.6)
  sources=(testsrc2 testsrc smptehdbars testsrc2 rgbtestsrc testsrc testsrc2 smptehdbars
           rgbtestsrc testsrc2 testsrc smptehdbars testsrc2 rgbtestsrc)
  graph="" labels=""
  for i in "${!seconds[@]}"; do
    graph+="${sources[$i]}=s=1920x1080:r=25,trim=duration=${seconds[$i]},hue=h=$((i * 47)),format=yuv420p,setsar=1[s$i];"
    labels+="[s$i]"
  done
  ff -f lavfi -i "${graph}${labels}concat=n=${#seconds[@]}" -c:v libx264 -preset veryfast -pix_fmt yuv420p \
    -g 250 "$clip"
fi

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
seconds_of() { /usr/bin/time -f '%e' "$@" 2>&1 >/dev/null | tail -n 1; }
sheet() {  # CONFIG
  XDG_CONFIG_HOME="$1" seconds_of "$program" --headless /i "$clip" /m 4x4 /s 320x180 /o "$scratch/sheet.jpg"
}

shots=() even=() detection=()
for _ in $(seq "$runs"); do
  shots+=("$(sheet "$scratch/shots")")
  detection+=("$(seconds_of ffmpeg -hide_banner -loglevel error -i "$clip" -vf scale=256:144,scdet -f null -)")
  even+=("$(sheet "$scratch/even")")
done
s=$(median "${shots[@]}") d=$(median "${detection[@]}") e=$(median "${even[@]}")
echo "4x4 sheet at 320x180 of a 1080p clip of 14 shots (99.5 s), medians of $runs runs:"
printf '%-44s %6.2f s  ffmpeg scale,scdet %6.2f s  ratio %s (goal 1.20)\n' "Pick=shots" "$s" "$d" "$(ratio "$s" "$d")"
printf '%-44s %6.2f s\n' "Pick=even" "$e"
