#!/usr/bin/env bash
# The sizes and fidelity of a sheet saved as JPEG and as WebP at the same
# quality setting.
#
#   bench/picture_formats.sh [BUILD_FOLDER] [QUALITY...]
#
# One row per clip and quality (default 50 70 85 90 95): a 4x4 sheet of
# 320x180 cells made by a headless run with Format=jpeg and with Format=webp,
# each file's size and its SSIM (luma, FFmpeg's ssim filter) against the same
# sheet saved as PNG, which loses nothing. Goal: the WebP at most 0.75 times
# the JPEG's size, its SSIM at most 0.005 below the JPEG's. The clips, made
# once into BUILD_FOLDER/bench/format-clips/: the bundled sample (flat test
# pattern), a Mandelbrot zoom with film grain (fine detail everywhere: the
# hardest for both encoders) and soft gradients with grain.
# Not a test: it only prints. It needs ffmpeg besides the build.
set -euo pipefail
build=${1:-build}
shift || true
qualities=("$@")
(( ${#qualities[@]} > 0 )) || qualities=(50 70 85 90 95)
command -v ffmpeg >/dev/null || { echo "picture_formats.sh: ffmpeg is missing" >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$build" --target stillreel >/dev/null
program="$(cd "$build" && pwd)/bin/stillreel"
work="$(cd "$build" && pwd)/bench"
clips="$work/format-clips" scratch="$work/format-out"
mkdir -p "$clips" "$scratch/run" "$scratch/config/stillreel"
chmod 700 "$scratch/run"
export XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config" QT_QPA_PLATFORM=offscreen
[ ! -e "$(dirname "$program")/stillreel.ini" ] ||
  { echo "picture_formats.sh: a stillreel.ini beside the program would be read instead" >&2; exit 2; }

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
[ -f "$clips/sample.mp4" ] || bash "$root/tools/make_sample_video.sh" "$clips/sample.mp4"
[ -f "$clips/fractal.mp4" ] || ff -f lavfi -i "mandelbrot=size=640x360:rate=25,noise=alls=10:allf=t,format=yuv420p" \
  -t 10 -c:v libx264 -preset veryfast -crf 18 "$clips/fractal.mp4"
[ -f "$clips/gradients.mp4" ] || ff -f lavfi \
  -i "gradients=size=640x360:rate=25:speed=0.02,noise=alls=14:allf=t,gblur=sigma=0.6,format=yuv420p" \
  -t 10 -c:v libx264 -preset veryfast -crf 18 "$clips/gradients.mp4"

# sheet CLIP FORMAT QUALITY OUTPUT
sheet() {
  printf '[Setting]\nThumbnails=4x4\nScreenSize=320x180\nFormat=%s\nQuality=%s\n' "$2" "$3" \
    >"$scratch/config/stillreel/stillreel.ini"
  "$program" --headless /i "$1" /o "$4" >/dev/null 2>&1 || { echo "picture_formats.sh: $2 sheet of $1 failed" >&2; exit 1; }
}
ssim() {
  ffmpeg -hide_banner -i "$1" -i "$2" -lavfi "[0:v]format=gray[a];[1:v]format=gray[b];[a][b]ssim" -f null - 2>&1 |
    grep -o 'All:[0-9.]*' | cut -d: -f2
}

printf '%-10s %7s %10s %8s %10s %8s %7s %8s  %s\n' clip quality jpeg_bytes jpeg_ssim webp_bytes webp_ssim ratio ssim_diff goal
missed=0
for clip in sample fractal gradients; do
  reference="$scratch/$clip.png"
  sheet "$clips/$clip.mp4" png 85 "$reference"
  for quality in "${qualities[@]}"; do
    sheet "$clips/$clip.mp4" jpeg "$quality" "$scratch/$clip.jpg"
    sheet "$clips/$clip.mp4" webp "$quality" "$scratch/$clip.webp"
    jpeg_bytes=$(stat -c %s "$scratch/$clip.jpg") webp_bytes=$(stat -c %s "$scratch/$clip.webp")
    jpeg_ssim=$(ssim "$scratch/$clip.jpg" "$reference") webp_ssim=$(ssim "$scratch/$clip.webp" "$reference")
    read -r ratio difference met < <(awk -v jb="$jpeg_bytes" -v wb="$webp_bytes" -v js="$jpeg_ssim" -v ws="$webp_ssim" \
      'BEGIN { r = wb / jb; d = ws - js; printf "%.3f %+.4f %s\n", r, d, (r <= 0.75 && d >= -0.005) ? "met" : "MISSED" }')
    [ "$met" = met ] || missed=$((missed + 1))
    printf '%-10s %7s %10s %8s %10s %8s %7s %8s  %s\n' "$clip" "$quality" "$jpeg_bytes" "$jpeg_ssim" "$webp_bytes" \
      "$webp_ssim" "$ratio" "$difference" "$met"
  done
done
echo "goal: webp_bytes <= 0.75 x jpeg_bytes and webp_ssim >= jpeg_ssim - 0.005; missed in $missed rows"
