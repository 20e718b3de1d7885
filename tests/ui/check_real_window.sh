#!/usr/bin/env bash
# Smoke test under a real X server: the window appears with the title
# "Stillreel", and a job with /x ends the program by itself with its picture
# saved, in the settings' PictureFolder; a headless run ignores that folder.
# Options that name no video show one box before any window, write no
# frame-server script, and end with status 2 once the box is closed; one
# stop signal ends the program under that box.
# Skips (status 77) where no X server can be started.
set -uo pipefail
program=$1 clip=$2
for tool in xvfb-run xwininfo xdotool; do
  command -v $tool >/dev/null || { echo "no $tool"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/tmp" "$work/config/stillreel" "$work/Stills" && chmod 700 "$work/run"
cp "$clip" "$work/clip.mp4"
printf '[Setting]\nPictureFolder=%s\n' "$work/Stills" >"$work/config/stillreel/stillreel.ini"
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORM

xvfb-run -a -s "-screen 0 800x600x24" true 2>/dev/null || { echo "cannot start Xvfb"; exit 77; }

xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  program=$1 work=$2
  # An idle window: it must show up under its title.
  "$program" & pid=$!
  found=no
  for _ in $(seq 100); do
    if xwininfo -root -tree 2>/dev/null | grep -q "\"Stillreel\""; then found=yes; break; fi
    sleep 0.1
  done
  kill $pid; wait $pid 2>/dev/null
  [ $found = yes ] || { echo "no window titled Stillreel appeared"; exit 1; }

  # A job with /x: the window closes itself once the picture is saved.
  timeout 60 "$program" /i "$work/clip.mp4" /m 2x2 /s 160x120 /x
  status=$?
  [ $status = 0 ] || { echo "the job run ended with status $status"; exit 1; }
  head -c 3 "$work/Stills/clip.jpg" | od -An -tx1 | grep -q "ff d8 ff" || { echo "no JPEG in the pictures folder"; exit 1; }
  [ -e "$work/clip.jpg" ] && { echo "a picture beside the video too"; exit 1; }
  QT_QPA_PLATFORM=offscreen timeout 60 "$program" /i "$work/clip.mp4" /m 1x1 /x >/dev/null || { echo "headless run failed"; exit 1; }
  head -c 3 "$work/clip.jpg" | od -An -tx1 | grep -q "ff d8 ff" || { echo "the headless run put no picture beside the video"; exit 1; }

  # Options without /i: the box of the usage error, and no main window behind it.
  box_shown() {
    for _ in $(seq 100); do
      xdotool search --onlyvisible --name "^Stillreel$" >/dev/null 2>&1 && break
      sleep 0.1
    done
    sleep 0.5
  }
  timeout 30 "$program" /m 2x2 /x & pid=$!
  box_shown
  shown=$(xdotool search --onlyvisible --name "^Stillreel$" 2>/dev/null)
  [ "$(printf "%s\n" "$shown" | grep -c .)" = 1 ] || { kill $pid; echo "not one box alone: [$shown]"; exit 1; }
  width=$(xwininfo -id "$shown" | sed -n "s/^ *Width: //p")
  [ -n "$(find "$work/run" -name VB263.avs)" ] && { kill $pid; echo "a frame-server script for no video"; exit 1; }
  xdotool windowfocus --sync "$shown" key Return
  wait $pid; status=$?
  [ $status = 2 ] || { echo "options without a video ended with status $status, not 2"; exit 1; }
  "$program" /m 2x2 & pid=$!
  box_shown
  kill -TERM $pid
  ( sleep 10; kill -KILL $pid 2>/dev/null ) & guard=$!
  wait $pid; status=$?
  kill $guard 2>/dev/null
  [ $status = 143 ] || { echo "one SIGTERM under the start-up box ended it with status $status, not 143"; exit 1; }
  echo "window appeared; the job with /x ended it with its picture saved in the pictures folder;" \
       "options without a video showed one box ($width pixels wide) and ended with status 2"
' bash "$program" "$work"
