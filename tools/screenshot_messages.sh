#!/usr/bin/env bash
# Screenshots under Xvfb of what the window shows when things go wrong: a
# long file name while a job runs and after Esc cancelled it, and the boxes
# of the real program for a video that cannot be opened (random bytes, a
# missing file), for a file without a video stream, for a still asked for past
# the end of a video, and for options that name no video.
#   tools/screenshot_messages.sh BUILD_DIR PICTURE OUTPUT_PREFIX
# Needs xvfb-run, xdotool and ImageMagick's import.
set -euo pipefail
build=${1:?usage: screenshot_messages.sh BUILD_DIR PICTURE OUTPUT_PREFIX}
picture=${2:?}
prefix=${3:?}
build=$(realpath "$build")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/tmp" "$work/state" && chmod 700 "$work/run"
head -c 4096 /dev/urandom > "$work/Urlaub am Meer (kaputt).mkv"
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=duration=1" -c:a libvorbis "$work/nur Ton.mkv"
ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc=duration=12.48:size=320x240:rate=25" -c:v libvpx-vp9 \
  -deadline realtime "$work/Ferien am See.webm"
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" XDG_STATE_HOME="$work/state"
unset QT_QPA_PLATFORM
long="/home/user/Videos/Ein sehr langer Dateiname für das Urlaubsvideo vom Strand (ungeschnitten).mp4"
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  build=$1 picture=$2 prefix=$3 work=$4 long=$5
  shot() { import -window root "$prefix-$1.png"; }
  "$build/bin/window_preview" "$picture" 300 "$long" & pid=$!
  sleep 3; shot long-name-during
  xdotool search --name "^Stillreel$" windowactivate --sync key Escape 2>/dev/null || xdotool key Escape
  sleep 1; shot cancelled
  kill $pid; wait $pid 2>/dev/null || true
  for case in "unable-to-open:$work/Urlaub am Meer (kaputt).mkv" "missing-file:$work/weg.mkv" \
              "no-video-stream:$work/nur Ton.mkv"; do
    name=${case%%:*} video=${case#*:}
    "$build/bin/stillreel" /i "$video" /m 2x2 & pid=$!
    sleep 3; shot "$name"
    kill $pid; wait $pid 2>/dev/null || true
  done
  "$build/bin/stillreel" /i "$work/Ferien am See.webm" /m 1x1 /p 15 & pid=$!
  sleep 3; shot still-past-the-end
  kill $pid; wait $pid 2>/dev/null || true
  cd "$work"
  "$build/bin/stillreel" "Ferien am See.webm" /x & pid=$!
  sleep 3; shot no-video-named
  kill $pid; wait $pid 2>/dev/null || true
' bash "$build" "$picture" "$prefix" "$work" "$long"
echo "written: $prefix-{long-name-during,cancelled,unable-to-open,missing-file,no-video-stream,still-past-the-end,no-video-named}.png"
