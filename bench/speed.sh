#!/usr/bin/env bash
# How fast Stillreel makes its pictures, beside the usual command-line ways,
# in one run: medians of RUNS runs each (at least 5), the runs of a pair taken
# in turn so that both see the same machine load, and the ratio of each pair.
# It ends with a table of every figure against its target.
#
#   bench/speed.sh [BUILD_FOLDER] [RUNS] [CORES]
#
# CORES confines the whole run (Stillreel and the tools beside it) to that
# many cores with taskset, to see the figures of a smaller machine.
#
#   1. 3x3 sheet at 160x120 of a 10-minute 1280x720 H.264 clip (a keyframe
#      every 250 frames, B-frames; the nine cells land on keyframes):
#      Stillreel headless versus nine `ffmpeg -ss T -i clip -frames:v 1
#      -s 160x120` runs at the sheet's nine frames, run in parallel (xargs
#      -P 9) and one after another, and versus the limit: Stillreel's own
#      start-up (a 1x1 of a one-frame clip) plus the slowest of the nine cells
#      fetched alone by ffmpeg, less ffmpeg's own time on the one-frame clip.
#   2. The same sheet of the clip's first minute (stream copy), whose cells
#      fall inside keyframe intervals, versus nine ffmpeg runs in parallel.
#   3. 10x10 sheet at 192x108 of a 5-minute 1920x1080 clip versus a hundred
#      such ffmpeg runs, nproc at a time; 4. the same at the video's own size.
#   5. 40x40 sheet at 192x108 of a 3-minute 1280x720 clip made with x264's
#      defaults (B-frames, a keyframe at most every 250 frames) versus one
#      ffmpeg pass choosing 1600 evenly spread frames (select) into a 40x40
#      tile, which decodes the whole file.
#   6. 3x3 sheet at 160x120 of a 20-second 3840x2160 HEVC 10-bit clip (MP4,
#      a keyframe every 250 frames) versus nine ffmpeg runs in parallel, and
#      its peak resident memory.
#   7. Single still at 5:05 of the 720p clip, 125 frames past a keyframe:
#      Stillreel versus `ffmpeg -ss 305 -i clip -frames:v 1` and versus
#      `ffmpegthumbnailer -t 00:05:05 -s 0` (nearest keyframe only).
#   8. 3x3 sheet of a 60-minute clip (the 10-minute one joined six times with
#      stream copy) versus the same sheet of the 10-minute one.
#   9. 10x10 sheet of the 1080p clip, at the video's own size and at 192x108:
#      peak resident memory.
#  10. On 2 cores (taskset -c 0-1, both sides): 1.'s sheet versus nine ffmpeg
#      runs in parallel.
#
# STILLREEL_BENCH_ONLY="2 5" runs only those sections (the clips are made
# all the same).
#
# Not a test: it only prints. It needs, besides the build: ffmpeg (with
# libx264 and libx265), ffprobe, ffmpegthumbnailer, xargs, GNU time
# (/usr/bin/time, Debian package "time") and taskset (util-linux). The clips
# are made once into BUILD_FOLDER/bench/ (a few minutes of encoding).
set -euo pipefail
build=${1:-build}
runs=${2:-5}
cores=${3:-}
if [ -n "$cores" ] && [ -z "${STILLREEL_BENCH_CONFINED:-}" ]; then
  STILLREEL_BENCH_CONFINED=1 exec taskset -c "0-$((cores - 1))" bash "$0" "$build" "$runs"
fi
if (( runs < 5 )); then
  echo "speed.sh: at least 5 runs are needed for a median worth the name" >&2
  exit 2
fi
for tool in ffmpeg ffprobe ffmpegthumbnailer xargs taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "speed.sh: $tool is missing" >&2; exit 2; }
done

cmake --build "$build" --target stillreel stillreel_frameserver >/dev/null
program="$(cd "$build" && pwd)/bin/stillreel"
work="$(cd "$build" && pwd)/bench"
scratch="$work/speed-out"
mkdir -p "$work" "$scratch"
hd10="$work/hd_10min.mp4"
hd1cut="$work/hd_1min_cut.mp4"
hd3x264="$work/hd_3min_x264_defaults.mp4"
hd60="$work/hd_60min.mp4"
fhd="$work/fhd_5min.mp4"
uhd="$work/uhd_hevc10_20s.mp4"
tiny="$work/tiny_1s.mp4"
one_frame="$work/one_frame.mp4"

# --- clips ------------------------------------------------------------------
encode() {  # SIZE SECONDS OUT
  echo "making $3 (once) ..."
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=$1:r=25:d=$2" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 3 -g 250 -keyint_min 250 -sc_threshold 0 "$3"
}
[ -f "$hd10" ] || encode 1280x720 600 "$hd10"
if [ ! -f "$hd60" ]; then
  echo "making $hd60 (once) ..."
  list="$work/hd_60min.txt"
  for _ in 1 2 3 4 5 6; do echo "file '$hd10'"; done >"$list"
  ffmpeg -hide_banner -loglevel error -y -f concat -safe 0 -i "$list" -c copy "$hd60"
fi
[ -f "$fhd" ] || encode 1920x1080 300 "$fhd"
if [ ! -f "$uhd" ]; then
  echo "making $uhd (once) ..."
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=3840x2160:r=25:d=20" \
    -c:v libx265 -preset ultrafast -pix_fmt yuv420p10le -tag:v hvc1 \
    -x265-params "log-level=error:keyint=250:min-keyint=250:scenecut=0:bframes=3" "$uhd"
fi
[ -f "$hd1cut" ] || ffmpeg -hide_banner -loglevel error -y -i "$hd10" -t 60 -c copy "$hd1cut"
if [ ! -f "$hd3x264" ]; then
  echo "making $hd3x264 (once) ..."
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=1280x720:r=25:d=180" \
    -c:v libx264 -pix_fmt yuv420p "$hd3x264"
fi
[ -f "$one_frame" ] || ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=64x48:r=25:d=1" \
  -frames:v 1 -c:v libx264 -pix_fmt yuv420p "$one_frame"
[ -f "$tiny" ] || ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=64x48:r=25:d=1" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p "$tiny"

# --- measuring --------------------------------------------------------------
seconds_since() { awk -v from="$1" -v to="$EPOCHREALTIME" 'BEGIN { printf "%.3f", to - from }'; }

# Runs a command quietly and prints its wall time; a failing command ends the bench.
timed() {
  local start=$EPOCHREALTIME
  if ! "$@" >/dev/null 2>"$scratch/stderr"; then
    echo "speed.sh: failed: $*" >&2
    cat "$scratch/stderr" >&2
    exit 1
  fi
  seconds_since "$start"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

stillreel() {  # CLIP OUTPUT ARGS...
  local clip=$1 output=$2
  shift 2
  QT_QPA_PLATFORM=offscreen "$program" /i "$clip" "$@" /o "$output" /x
}

rate=25  # every clip here is made at 25 frames per second

# The time of the frame each of CELLS cells shows: frame round(n / (CELLS + 1) * i),
# halves to even, as the sheet chooses them, at its exact start.
grid_times() {  # CLIP CELLS
  local frames
  frames=$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$1")
  awk -v n="$frames" -v cells="$2" -v rate="$rate" 'BEGIN {
    for (i = 1; i <= cells; i++) {
      x = n / (cells + 1) * i; k = int(x); f = x - k
      if (f > 0.5 || (f == 0.5 && k % 2 == 1)) k++
      printf "%.3f\n", k / rate
    } }'
}

# One ffmpeg run per time in TIMES_FILE, JOBS at a time, each a frame of SIZE.
# SIZE "own": the video's own size.
size_args() { [ "$1" = own ] || printf '%s\n' -s "$1"; }
parallel_cells() {  # CLIP SIZE JOBS TIMES_FILE
  local size=()
  mapfile -t size < <(size_args "$2")
  xargs -P "$3" -I{} ffmpeg -hide_banner -loglevel error -y -ss {} -i "$1" -frames:v 1 "${size[@]}" \
    "$scratch/parallel_{}.jpg" <"$4"
}
sequential_cells() {  # CLIP SIZE TIMES_FILE
  parallel_cells "$1" "$2" 1 "$3"
}
# The longest of the fetches in TIMES_FILE, each run alone.
slowest_cell() {  # CLIP SIZE TIMES_FILE
  local worst=0 t took
  while read -r t; do
    took=$(timed ffmpeg -hide_banner -loglevel error -y -ss "$t" -i "$1" -frames:v 1 -s "$2" "$scratch/alone.jpg")
    worst=$(awk -v a="$worst" -v b="$took" 'BEGIN { print (b > a) ? b : a }')
  done <"$3"
  echo "$worst"
}
# Runs the command (a function here, or a program) on the first two cores only.
on_two_cores() { (taskset -pc 0-1 "$BASHPID" >/dev/null && "$@"); }

report() {  # LABEL TIMES...
  local label=$1
  shift
  printf '  %-44s median %6.3f s   (runs: %s)\n' "$label" "$(median "$@")" "$*"
}

# The closing table: one row per target.
table=()
row() {  # WORK OURS REFERENCE_LABEL REFERENCE MAX_RATIO
  local r met
  r=$(ratio "$2" "$4")
  met=$(awk -v r="$r" -v t="$5" 'BEGIN { print (r <= t) ? "yes" : "NO" }')
  table+=("$(printf '| %-34s | %7.3f s | %-34s | %7.3f s | %5s | <= %-4s | %-3s |' "$1" "$2" "$3" "$4" "$r" "$5" "$met")")
}
memory_row() {  # WORK MEGABYTES MAX_MEGABYTES
  local met
  met=$(awk -v m="$2" -v t="$3" 'BEGIN { print (m <= t) ? "yes" : "NO" }')
  table+=("$(printf '| %-34s | %6.0f MB | %-34s | %9s | %5s | <= %-4s | %-3s |' "$1" "$2" "peak resident memory" "" "" "$3" "$met")")
}

# Stillreel's sheet against one ffmpeg run per cell, JOBS at a time, taken
# in turn RUNS times: both reported, their ratio, and a row of the table.
versus_parallel() {  # WORK THEIR_LABEL TARGET CLIP GRID CELL JOBS TIMES_FILE [LAUNCHER]
  local work=$1 their_label=$2 target=$3 clip=$4 grid=$5 cell=$6 jobs=$7 times=$8 launcher=${9:-}
  local ours=() theirs=()
  local cell_args=(/s "$cell")
  [ "$cell" = own ] && cell_args=()
  for ((r = 0; r < runs; r++)); do
    ours+=("$(timed $launcher stillreel "$clip" "$scratch/versus.jpg" /m "$grid" "${cell_args[@]}")")
    theirs+=("$(timed $launcher parallel_cells "$clip" "$cell" "$jobs" "$times")")
  done
  report "Stillreel headless" "${ours[@]}"
  report "$their_label" "${theirs[@]}"
  echo "  ratio: $(ratio "$(median "${ours[@]}")" "$(median "${theirs[@]}")")   (target <= $target)"
  row "$work" "$(median "${ours[@]}")" "$their_label" "$(median "${theirs[@]}")" "$target"
}

cores=$(nproc)
echo "cores: $cores"
echo "runs per figure: $runs (medians; the machine may be shared, so read the runs too)"

# True when section N is to run (STILLREEL_BENCH_ONLY unset: every one).
section() { [ -z "${STILLREEL_BENCH_ONLY:-}" ] || [[ " $STILLREEL_BENCH_ONLY " == *" $1 "* ]]; }

times9="$scratch/times9.txt"
times9_cut="$scratch/times9_cut.txt"
times100_fhd="$scratch/times100_fhd.txt"
times9_uhd="$scratch/times9_uhd.txt"
grid_times "$hd10" 9 >"$times9"
grid_times "$hd1cut" 9 >"$times9_cut"
grid_times "$fhd" 100 >"$times100_fhd"
grid_times "$uhd" 9 >"$times9_uhd"

# Warm the page cache and the program once, outside the figures.
for clip in "$hd10" "$hd1cut" "$hd60" "$fhd" "$hd3x264" "$uhd" "$tiny" "$one_frame"; do
  stillreel "$clip" "$scratch/warm.jpg" /m 3x3 /s 160x120 >/dev/null 2>&1 || true
done

# Peak resident memory in MB and wall time of one Stillreel run.
peak_of() {  # CLIP ARGS...
  local clip=$1 start=$EPOCHREALTIME
  shift
  /usr/bin/time -v -o "$scratch/time.txt" env QT_QPA_PLATFORM=offscreen \
    "$program" /i "$clip" "$@" /o "$scratch/peak.jpg" /x >/dev/null 2>&1 ||
    { echo "speed.sh: failed: $clip $*" >&2; exit 1; }
  printf '%s %s\n' "$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$scratch/time.txt")" \
    "$(seconds_since "$start")"
}
memory_figure() {  # WORK LIMIT_MB CLIP ARGS...
  local work=$1 limit_mb=$2 peaks=() walls=() peak wall
  shift 2
  for ((r = 0; r < runs; r++)); do
    read -r peak wall < <(peak_of "$@")
    peaks+=("$peak")
    walls+=("$wall")
  done
  printf '  %-44s median %6.1f MB   (runs: %s)   (target <= %s MB)\n' "peak resident memory" \
    "$(median "${peaks[@]}")" "${peaks[*]}" "$limit_mb"
  report "wall time (no target)" "${walls[@]}"
  memory_row "$work" "$(median "${peaks[@]}")" "$limit_mb"
}

if section 1; then
  echo
  echo "1. 3x3 sheet at 160x120, 10-minute 1280x720 H.264, cells on keyframes (times $(tr '\n' ' ' <"$times9")s)"
  ours=() parallel=() sequential=() start=() slowest=() ffmpeg_start=()
  for ((r = 0; r < runs; r++)); do
    ours+=("$(timed stillreel "$hd10" "$scratch/sheet.jpg" /m 3x3 /s 160x120)")
    parallel+=("$(timed parallel_cells "$hd10" 160x120 9 "$times9")")
    sequential+=("$(timed sequential_cells "$hd10" 160x120 "$times9")")
    start+=("$(timed stillreel "$one_frame" "$scratch/tiny.jpg" /m 1x1)")
    ffmpeg_start+=("$(timed ffmpeg -hide_banner -loglevel error -y -i "$one_frame" -frames:v 1 "$scratch/tiny_ffmpeg.jpg")")
    slowest+=("$(slowest_cell "$hd10" 160x120 "$times9")")
  done
  report "Stillreel headless" "${ours[@]}"
  report "nine ffmpeg -ss, in parallel (xargs -P 9)" "${parallel[@]}"
  report "nine ffmpeg -ss, one after another" "${sequential[@]}"
  report "start-up: Stillreel 1x1 of a one-frame clip" "${start[@]}"
  report "start-up: ffmpeg on the one-frame clip" "${ffmpeg_start[@]}"
  report "slowest of the nine cells alone (ffmpeg)" "${slowest[@]}"
  sheet10=$(median "${ours[@]}")
  limit=$(awk -v a="$(median "${start[@]}")" -v b="$(median "${slowest[@]}")" -v c="$(median "${ffmpeg_start[@]}")" \
    'BEGIN { printf "%.3f", a + b - c }')
  echo "  the limit (start-up + slowest cell - ffmpeg's start-up): $limit s"
  echo "  ratio Stillreel / nine in parallel: $(ratio "$sheet10" "$(median "${parallel[@]}")")   (target <= 0.7)"
  echo "  ratio Stillreel / the limit: $(ratio "$sheet10" "$limit")   (target <= 1.0)"
  echo "  ratio Stillreel / nine one after another: $(ratio "$sheet10" "$(median "${sequential[@]}")")   (no target)"
  row "3x3 at 160x120, 720p, on keyframes" "$sheet10" "nine ffmpeg -ss in parallel" "$(median "${parallel[@]}")" 0.7
  row "3x3 at 160x120, 720p" "$sheet10" "the limit" "$limit" 1.0
fi

if section 2; then
  echo
  echo "2. 3x3 sheet at 160x120 of the 1-minute cut, cells inside keyframe intervals (times $(tr '\n' ' ' <"$times9_cut")s)"
  versus_parallel "3x3 at 160x120, 720p, mid-GOP" "nine ffmpeg -ss in parallel" 0.8 \
    "$hd1cut" 3x3 160x120 9 "$times9_cut"
fi

if section 3; then
  echo
  echo "3. 10x10 sheet at 192x108 of the 5-minute 1080p clip"
  versus_parallel "10x10 at 192x108, 1080p" "100 ffmpeg -ss, $cores at a time" 0.6 \
    "$fhd" 10x10 192x108 "$cores" "$times100_fhd"
fi

if section 4; then
  echo
  echo "4. 10x10 sheet of the 5-minute 1080p clip at the video's own size"
  versus_parallel "own-size 10x10, 1080p" "100 ffmpeg -ss, $cores at a time" 0.7 \
    "$fhd" 10x10 own "$cores" "$times100_fhd"
fi

if section 5; then
  echo
  echo "5. 40x40 sheet at 192x108 of the 3-minute 720p clip of x264's defaults"
  frames=$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$hd3x264")
  # 1600 frames spread evenly over the whole file: frame n when n * 1600 mod N < 1600.
  one_pass() {
    ffmpeg -hide_banner -loglevel error -y -i "$hd3x264" \
      -vf "select='lt(mod(n*1600\,$frames)\,1600)',scale=192:108,tile=40x40" -frames:v 1 "$scratch/tile.jpg"
  }
  ours=() theirs=()
  for ((r = 0; r < runs; r++)); do
    ours+=("$(timed stillreel "$hd3x264" "$scratch/sheet40.jpg" /m 40x40 /s 192x108)")
    theirs+=("$(timed one_pass)")
  done
  report "Stillreel headless" "${ours[@]}"
  report "one ffmpeg select+tile pass" "${theirs[@]}"
  echo "  ratio: $(ratio "$(median "${ours[@]}")" "$(median "${theirs[@]}")")   (target <= 0.7)"
  row "40x40 at 192x108, 720p" "$(median "${ours[@]}")" "one select+tile pass" "$(median "${theirs[@]}")" 0.7
fi

if section 6; then
  echo
  echo "6. 3x3 sheet at 160x120 of a 20-second 3840x2160 HEVC 10-bit clip"
  versus_parallel "3x3 at 160x120, 4K HEVC 10-bit" "nine ffmpeg -ss in parallel" 0.6 \
    "$uhd" 3x3 160x120 9 "$times9_uhd"
  memory_figure "3x3 of 4K HEVC 10-bit" 1200 "$uhd" /m 3x3 /s 160x120
fi

if section 7; then
  echo
  echo "7. single still at 5:05 of the 720p clip, 125 frames past a keyframe"
  ours=() ffmpeg_still=() thumbnailer=()
  for ((r = 0; r < runs; r++)); do
    ours+=("$(timed stillreel "$hd10" "$scratch/still.jpg" /m 1x1 /p 305)")
    ffmpeg_still+=("$(timed ffmpeg -hide_banner -loglevel error -y -ss 305 -i "$hd10" -frames:v 1 "$scratch/ffmpeg_still.jpg")")
    thumbnailer+=("$(timed ffmpegthumbnailer -i "$hd10" -o "$scratch/thumbnailer.jpg" -t 00:05:05 -s 0)")
  done
  report "Stillreel headless" "${ours[@]}"
  report "ffmpeg -ss 305 -frames:v 1" "${ffmpeg_still[@]}"
  report "ffmpegthumbnailer -t 00:05:05 -s 0" "${thumbnailer[@]}"
  still=$(median "${ours[@]}")
  echo "  ratio Stillreel / ffmpeg -ss: $(ratio "$still" "$(median "${ffmpeg_still[@]}")")   (target <= 0.8)"
  echo "  ratio Stillreel / ffmpegthumbnailer: $(ratio "$still" "$(median "${thumbnailer[@]}")")   (no target)"
  row "still at 5:05, mid-GOP, 720p" "$still" "ffmpeg -ss 305" "$(median "${ffmpeg_still[@]}")" 0.8
fi

if section 8; then
  echo
  echo "8. 3x3 sheet at 160x120, 60-minute clip versus 10-minute clip"
  long=() short=()
  for ((r = 0; r < runs; r++)); do
    long+=("$(timed stillreel "$hd60" "$scratch/sheet60.jpg" /m 3x3 /s 160x120)")
    short+=("$(timed stillreel "$hd10" "$scratch/sheet10.jpg" /m 3x3 /s 160x120)")
  done
  report "Stillreel, 60 minutes" "${long[@]}"
  report "Stillreel, 10 minutes" "${short[@]}"
  echo "  ratio 60 / 10 minutes: $(ratio "$(median "${long[@]}")" "$(median "${short[@]}")")   (target <= 1.3)"
fi

if section 9; then
  echo
  echo "9. 10x10 sheet of the 5-minute 1080p clip: peak resident memory"
  echo "  cells at the video's own size"
  memory_figure "10x10 of 1080p, own-size cells" 1200 "$fhd" /m 10x10
  echo "  cells of 192x108"
  memory_figure "10x10 of 1080p, cells 192x108" 300 "$fhd" /m 10x10 /s 192x108
fi

if section 10 && ((cores >= 2)); then
  echo
  echo "10. on 2 cores (taskset -c 0-1): 1.'s 3x3 sheet"
  versus_parallel "3x3 at 160x120, 720p, 2 cores" "nine ffmpeg -ss in parallel, 2 cores" 0.7 \
    "$hd10" 3x3 160x120 9 "$times9" on_two_cores
fi

echo
echo "Targets ($cores cores, medians of $runs runs):"
printf '| %-34s | %9s | %-34s | %9s | %5s | %-7s | %-3s |\n' work Stillreel against figure ratio target met
printf '%s\n' "${table[@]}"
