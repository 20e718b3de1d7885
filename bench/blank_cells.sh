#!/usr/bin/env bash
# What moving blank cells costs, and thumbnails beside ffmpegthumbnailer.
#
#   bench/blank_cells.sh [BUILD_FOLDER] [RUNS]
#
# Rows, medians of RUNS paired runs (at least 3, taken in turn so that both
# sides see the same machine load):
#   1. a 4x4 sheet at 320x180 of a 720p clip black around every slot, with
#      SkipBlank=1 against without: time (goal: at most 1.5 times) and peak
#      memory (goal: at most one more frame per worker);
#   2. the same two on a clip without a blank slot (the setting's cost when
#      it finds nothing to do);
#   3. --thumbnail -s 128 (one frame) and -s 256 (a 2x2 sheet) against
#      ffmpegthumbnailer -s 128 and -s 256 (one frame) on five clips the
#      script makes, the sum over the five; goal at 128 (one frame each): no
#      slower.
# Not a test: it only prints. It needs, besides the build, ffmpeg, GNU time
# (Debian package time) and ffmpegthumbnailer (Debian package
# ffmpegthumbnailer); the clips are made once into BUILD_FOLDER/bench/blank-clips/.
set -euo pipefail
build=${1:-build}
runs=${2:-3}
(( runs >= 3 )) || { echo "blank_cells.sh: at least 3 runs are needed" >&2; exit 2; }
for tool in ffmpeg ffmpegthumbnailer /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "blank_cells.sh: $tool is missing" >&2; exit 2; }
done

cmake --build "$build" --target stillreel stillreel_frameserver >/dev/null
program="$(cd "$build" && pwd)/bin/stillreel"
work="$(cd "$build" && pwd)/bench"
clips="$work/blank-clips"
scratch="$work/blank-out"
mkdir -p "$clips" "$scratch/run" "$scratch/plain/stillreel" "$scratch/skip/stillreel"
chmod 700 "$scratch/run"
export XDG_RUNTIME_DIR="$scratch/run" QT_QPA_PLATFORM=offscreen
printf '[Setting]\nSkipBlank=0\n' >"$scratch/plain/stillreel/stillreel.ini"
printf '[Setting]\nSkipBlank=1\n' >"$scratch/skip/stillreel/stillreel.ini"

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
# 120 s at 25 fps, 3000 frames: a 4x4 sheet's slots lie 3000/17 frames apart;
# each is black for 11 frames around it, the nearest candidate (an eighth of
# the spacing away, 22 frames) is not.
black=""
for i in $(seq 1 16); do
  x=$(( (3000 * i + 8) / 17 ))
  black+="${black:++}between(n,$((x - 5)),$((x + 5)))"
done
[ -f "$clips/black_slots.mp4" ] || ff -f lavfi -i "testsrc2=s=1280x720:r=25:d=120" \
  -vf "drawbox=x=0:y=0:w=iw:h=ih:color=black:t=fill:enable='$black'" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 250 "$clips/black_slots.mp4"
[ -f "$clips/plain.mp4" ] || ff -f lavfi -i "testsrc2=s=1280x720:r=25:d=120" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 250 "$clips/plain.mp4"
# Five ordinary clips for the thumbnails: sizes, codecs and containers of everyday files.
thumb_clips=()
make_clip() {  # NAME SOURCE SECONDS ARGS...
  local name=$1 source=$2 seconds=$3
  shift 3
  thumb_clips+=("$clips/$name")
  [ -f "$clips/$name" ] || ff -f lavfi -i "$source:d=$seconds" "$@" "$clips/$name"
}
make_clip t1080.mp4 "testsrc2=s=1920x1080:r=25" 60 -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 250
make_clip t720.mkv "testsrc2=s=1280x720:r=30000/1001" 90 -c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 3
make_clip t480.webm "testsrc2=s=854x480:r=25" 40 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 1M
make_clip t576.avi "testsrc2=s=720x576:r=25" 60 -c:v mpeg4 -q:v 4 -bf 2
make_clip t360.mp4 "smptehdbars=s=640x360:r=24" 30 -c:v libx264 -preset veryfast -pix_fmt yuv420p

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }

# One sheet run: "SECONDS KILOBYTES" of the program with the settings of config folder $1.
sheet_run() {  # CONFIG VIDEO
  local measured
  measured=$(XDG_CONFIG_HOME="$1" /usr/bin/time -f '%e %M' "$program" --headless /i "$2" /m 4x4 /s 320x180 \
    /o "$scratch/sheet.jpg" 2>&1 >/dev/null | tail -n 1)
  echo "$measured"
}

sheet_rows() {  # LABEL VIDEO
  local label=$1 video=$2 plain_t=() plain_m=() skip_t=() skip_m=() t m
  for _ in $(seq "$runs"); do
    read -r t m < <(sheet_run "$scratch/plain" "$video"); plain_t+=("$t"); plain_m+=("$m")
    read -r t m < <(sheet_run "$scratch/skip" "$video"); skip_t+=("$t"); skip_m+=("$m")
  done
  local pt st pm sm
  pt=$(median "${plain_t[@]}") st=$(median "${skip_t[@]}") pm=$(median "${plain_m[@]}") sm=$(median "${skip_m[@]}")
  printf '%-34s plain %6.2f s  SkipBlank %6.2f s  ratio %s %s  peak memory %d MB -> %d MB (+%d MB)\n' \
    "$label" "$pt" "$st" "$(ratio "$st" "$pt")" "$3" $((pm / 1024)) $((sm / 1024)) $(((sm - pm) / 1024))
}

echo "4x4 sheet at 320x180, medians of $runs runs:"
sheet_rows "720p, every slot black" "$clips/black_slots.mp4" "(goal 1.50)"
sheet_rows "720p, no slot blank" "$clips/plain.mp4" "(goal 1.00)"

seconds() { /usr/bin/time -f '%e' "$@" 2>&1 >/dev/null | tail -n 1; }
thumb_row() {  # SIZE
  local size=$1 ours=() theirs=() total_ours total_theirs
  for _ in $(seq "$runs"); do
    total_ours=0 total_theirs=0
    for clip in "${thumb_clips[@]}"; do
      total_ours=$(awk -v a="$total_ours" -v b="$(seconds "$program" --thumbnail -s "$size" "$clip" "$scratch/t.png")" 'BEGIN { print a + b }')
      total_theirs=$(awk -v a="$total_theirs" -v b="$(seconds ffmpegthumbnailer -s "$size" -i "$clip" -o "$scratch/f.png")" 'BEGIN { print a + b }')
    done
    ours+=("$total_ours") theirs+=("$total_theirs")
  done
  local o t
  o=$(median "${ours[@]}") t=$(median "${theirs[@]}")
  printf '%-34s stillreel %5.2f s  ffmpegthumbnailer %5.2f s  ratio %s %s\n' "thumbnails of 5 clips at $size px" "$o" "$t" \
    "$(ratio "$o" "$t")" "$2"
}
echo "thumbnails, sums over five clips, medians of $runs runs (at 128 both make one frame, at 256 stillreel makes four):"
thumb_row 128 "(goal 1.00: one frame each)"
thumb_row 256 "(four frames against one: no goal)"
