#!/usr/bin/env bash
# Peak resident memory of Stillreel on files whose frames are too large for
# memory, RUNS runs each (default 3), with the median:
#   - a 21 KB PNG-in-Matroska file whose frames after the first declare
#     16000x16000 (the container states 4000x4000): refused by the pixel limit;
#   - the same with the container stating 16000x16000: refused before decoding;
#   - an 8192x8192 H.264 clip (within the limit) as a --thumbnail -s 4096.
#
#   bench/huge_frames.sh [BUILD_FOLDER] [RUNS]
#
# Goal: the two refusals under 1 GB each, with the message naming the size and
# the limit. Not a test: it only prints. It needs, besides the build: ffmpeg,
# python3 and GNU time (/usr/bin/time, Debian package "time"). The files are
# made once into BUILD_FOLDER/bench/ (the H.264 clip takes about 1 GB to encode).
set -euo pipefail
build=${1:-build}
runs=${2:-3}
for tool in ffmpeg python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "huge_frames.sh: $tool is missing" >&2; exit 2; }
done

cmake --build "$build" --target stillreel >/dev/null
program="$(cd "$build" && pwd)/bin/stillreel"
work="$(cd "$build" && pwd)/bench"
scratch="$work/huge-frames-out"
mkdir -p "$work" "$scratch"
chmod 700 "$scratch"

# Every PNG header of 4000x4000 from the FROM-th on made 16000x16000, and the
# Matroska track's size too when TRACK is 1.
enlarge() {
  python3 - "$1" "$2" "$3" "$4" <<'PY'
import struct, sys, zlib
source, target, first, track = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1"
data = bytearray(open(source, "rb").read())
header = b"IHDR" + struct.pack(">II", 4000, 4000)
at, seen = data.find(header), 0
while at >= 0:
    if seen >= first:
        data[at + 4:at + 12] = struct.pack(">II", 16000, 16000)
        data[at + 17:at + 21] = struct.pack(">I", zlib.crc32(bytes(data[at:at + 17])))
    seen += 1
    at = data.find(header, at + 1)
if track:
    for element in (b"\xb0\x82", b"\xba\x82"):
        at = data.find(element + struct.pack(">H", 4000))
        data[at + 2:at + 4] = struct.pack(">H", 16000)
open(target, "wb").write(data)
PY
}

plain="$work/png_4000.mkv"
declared="$work/png_declares_16000.mkv"
stated="$work/png_states_16000.mkv"
huge="$work/h264_8192.mp4"
if [ ! -f "$declared" ] || [ ! -f "$stated" ]; then
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "color=c=black:s=4000x4000:r=5:d=2" -c:v png -pix_fmt monob "$plain"
  enlarge "$plain" "$declared" 1 0
  enlarge "$plain" "$stated" 0 1
fi
if [ ! -f "$huge" ]; then
  echo "making $huge (once) ..."
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "color=c=gray:s=8192x8192:r=5:d=1" -c:v libx264 \
    -preset ultrafast -threads 1 -x264-params rc-lookahead=0:sync-lookahead=0 -pix_fmt yuv420p "$huge"
fi

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Peak resident memory in MB of one headless run; its last line on standard error is kept.
peak() {
  XDG_RUNTIME_DIR="$scratch" /usr/bin/time -v -o "$scratch/time.txt" env QT_QPA_PLATFORM=offscreen \
    "$program" "$@" >/dev/null 2>"$scratch/stderr" || true
  awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$scratch/time.txt"
}

row() {
  local name=$1 goal=$2
  shift 2
  local peaks=()
  for ((r = 0; r < runs; r++)); do peaks+=("$(peak "$@")"); done
  printf '  %-34s peak resident memory: median %7.1f MB   (runs: %s)%s\n' \
    "$name" "$(median "${peaks[@]}")" "${peaks[*]}" "$goal"
  printf '  %-34s %s\n' "" "$(tail -n 1 "$scratch/stderr" | cut -c1-110)"
}

row "frames declare 16000x16000, 3x3" "   (goal < 1024 MB)" /i "$declared" /m 3x3 /o "$scratch/out.jpg" /x
row "container states 16000x16000, 3x3" "   (goal < 1024 MB)" /i "$stated" /m 3x3 /o "$scratch/out.jpg" /x
row "8192x8192 H.264, --thumbnail 4096" "" --thumbnail -s 4096 "$huge" "$scratch/thumb.png"
