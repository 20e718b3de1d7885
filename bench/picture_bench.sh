#!/usr/bin/env bash
# Prints the median time to load a 1920x1080 frame's BMP file, fit it into a
# 320x240 picture with the bicubic scaler, and save that as JPEG.
# Usage: bench/picture_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-15}
[ -f "$build/build.ninja" ] || cmake --preset default -S "$root" >/dev/null
cmake --build "$build" --target picture_bench -j 6 >/dev/null
work="$build/bench/picture"
mkdir -p "$work"
frame="$work/frame-1920x1080.bmp"
[ -f "$frame" ] || ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=1920x1080:rate=1" -frames:v 1 -pix_fmt bgr24 "$frame"
QT_QPA_PLATFORM=offscreen "$build/bin/picture_bench" "$frame" "$work/frame-320x240.jpg" "$runs"
