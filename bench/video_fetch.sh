#!/usr/bin/env bash
# Prints how long the video layer takes to open a long HD clip and fetch nine
# evenly spaced frames exactly, beside the FFmpeg command-line tool decoding
# the same nine frames exactly (select=eq(n\,k)). Not a test: it only prints.
#
#   bench/video_fetch.sh [BUILD_FOLDER] [RUNS]
#
# The clip (10 minutes of 1280x720 H.264, B-frames, a keyframe every 250
# frames) is made once into BUILD_FOLDER/bench/.
set -euo pipefail
build=${1:-build}
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
clip="$build/bench/hd_10min.mp4"
driver="$build/bin/video_fetch_bench"

cmake --build "$build" --target video_fetch_bench >/dev/null
if [ ! -f "$clip" ]; then
  mkdir -p "$(dirname "$clip")"
  echo "making $clip (once) ..."
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=1280x720:r=25:d=600" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 3 -g 250 -keyint_min 250 -sc_threshold 0 "$clip"
fi

echo "cores: $(nproc)"
echo "== Stillreel (FrameSource), $runs runs"
out=$("$driver" "$clip" "$runs")
echo "$out"
indexes=$(echo "$out" | sed -n 's/.*indexes //p')
ours=$(echo "$out" | sed -n 's/median fetch of 9 frames \([0-9.]*\) s/\1/p')
opened=$(echo "$out" | sed -n 's/median open \([0-9.]*\) s/\1/p')

select=""
for k in $indexes; do select+="${select:++}eq(n\\,$k)"; done
ffmpeg_runs=$(( runs < 3 ? runs : 3 ))
echo "== ffmpeg -vf select='...' (exact, decodes up to the last index), $ffmpeg_runs runs"
times=()
for ((i = 0; i < ffmpeg_runs; i++)); do
  start=$(date +%s.%N)
  ffmpeg -hide_banner -loglevel error -i "$clip" -vf "select='$select'" -fps_mode passthrough -f null -
  end=$(date +%s.%N)
  times+=("$(echo "$end - $start" | bc -l)")
  printf 'run %d: %.3f s\n' $((i + 1)) "${times[-1]}"
done
theirs=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}')
printf 'median ffmpeg 9 exact frames %.3f s\n' "$theirs"
printf '== ratio (Stillreel open + fetch) / ffmpeg: %.3f\n' "$(echo "($opened + $ours) / $theirs" | bc -l)"
