#!/usr/bin/env bash
# Makes the bundled sample video: 30 seconds of FFmpeg's test pattern with a
# running clock, 640x360 H.264 at 25 frames per second, with a tone.
set -euo pipefail
out=${1:?usage: make_sample_video.sh OUTPUT.mp4}
mkdir -p "$(dirname "$out")"
ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=640x360:rate=25:duration=30" \
  -f lavfi -i "sine=frequency=440:duration=30" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -c:a aac -shortest "$out"
