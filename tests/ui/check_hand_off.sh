#!/usr/bin/env bash
# One window for many videos, under a real X server: while a window is open, a
# later copy started with a video hands over its whole request and ends once
# the window has made the picture, with the job's status; copies started
# together (a relative path, /o) are all taken; the options a later copy
# names serve its job only; a later copy with no video ends with status 0,
# and a headless one (no display, or --headless) takes no lock and makes its
# picture itself. Then two copies with videos started at
# the same moment, no window open yet: one becomes the window and makes both
# pictures. Skips (status 77) where no X server can be started.
set -uo pipefail
program=$1 clip=$2
command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null && command -v xdotool >/dev/null && command -v ffprobe >/dev/null ||
  { echo "no xvfb-run, xwininfo, xdotool or ffprobe"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/tmp" "$work/config/stillreel" "$work/My Clips" && chmod 700 "$work/run"
for name in a.mp4 "My Clips/b ü.mp4" c.mp4 d.mp4 e.mp4 f.mp4 g.mp4; do cp "$clip" "$work/$name"; done
# The window's own defaults: a 2x2 sheet of 160x120 cells.
printf '[Setting]\nThumbnails=2x2\nScreenSize=160x120\n' >"$work/config/stillreel/stillreel.ini"
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORM DESKTOP_STARTUP_ID

xvfb-run -a -s "-screen 0 800x600x24" true 2>/dev/null || { echo "cannot start Xvfb"; exit 77; }

xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  program=$1 work=$2
  window=
  fail() { echo "$*"; [ -n "$window" ] && kill $window 2>/dev/null; exit 1; }
  is_jpeg() { head -c 3 "$1" 2>/dev/null | od -An -tx1 | grep -q "ff d8 ff"; }
  # Waits up to 30 s for a finished JPEG picture.
  picture_made() {
    for _ in $(seq 300); do
      is_jpeg "$1" && return 0
      sleep 0.1
    done
    return 1
  }
  size_of() { ffprobe -v error -show_entries stream=width,height -of csv=p=0:s=x "$1"; }
  # Runs a later copy; fails unless it ends with the status expected.
  later_copy() {
    expected=$1; shift
    timeout 20 "$program" "$@" 2>"$work/stderr"
    status=$?
    [ $status = $expected ] || fail "a later copy ($*) ended with $status, not $expected: $(cat "$work/stderr")"
  }

  "$program" & window=$!
  for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q "\"Stillreel\"" && break
    sleep 0.1
  done

  # The copy ends only once the picture exists.
  later_copy 0 "$work/a.mp4"
  is_jpeg "$work/a.jpg" || fail "the later copy ended before the window made its picture"
  own=$(size_of "$work/a.jpg")

  (cd "$work/My Clips" && timeout 20 "$program" "b ü.mp4") & relative=$!
  timeout 20 "$program" /i "$work/c.mp4" /o "$work/c sheet.jpg" & given=$!
  wait $relative || fail "the copy with a relative path ended with $?"
  wait $given || fail "the copy with /o ended with $?"
  is_jpeg "$work/My Clips/b ü.jpg" || fail "no picture beside the video named by a relative path"
  is_jpeg "$work/c sheet.jpg" || fail "no picture at the path /o gave"
  [ -e "$work/c.jpg" ] && fail "the /o path was not kept"

  # Grid, size, position and output travel; the next job has the window'"'"'s own values again.
  later_copy 0 /i "$work/f.mp4" /m 1x1 /s 200x150 /p 0 /q 50 /o "$work/still.jpg" /x
  [ "$(size_of "$work/still.jpg")" = 200x150 ] || fail "the still has the size $(size_of "$work/still.jpg"), not 200x150"
  later_copy 0 "$work/g.mp4"
  [ "$(size_of "$work/g.jpg")" = "$own" ] || fail "after a handed-over still the sheet is $(size_of "$work/g.jpg"), not $own"

  # A job that fails ends its copy with status 1, once its box is dismissed.
  (later_copy 1 "$work/missing.mp4") & failing=$!
  for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --name "^Stillreel$" 2>/dev/null | while read -r id; do
      [ "$(xwininfo -id "$id" 2>/dev/null | grep -c "Width: 500")" = 0 ] && echo "$id"; done | head -1)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "no box for the video that cannot be opened"
  kill -0 $failing 2>/dev/null || fail "the later copy ended before the box was dismissed"
  xdotool key --window "$box" Return
  wait $failing || exit 1

  # No video: the window comes forward and the copy ends with status 0.
  later_copy 0
  # A headless copy takes no lock: it makes its own picture beside the window.
  for how in "no display" --headless; do
    if [ "$how" = --headless ]; then
      saved=$(timeout 20 "$program" --headless "$work/e.mp4" 2>"$work/stderr")
    else
      saved=$(QT_QPA_PLATFORM=offscreen timeout 20 "$program" "$work/e.mp4" 2>"$work/stderr")
    fi || fail "a headless copy ($how) failed: $(cat "$work/stderr")"
    [ "$saved" = "$work/e.jpg" ] || fail "a headless copy ($how) printed \"$saved\", not its picture"
    is_jpeg "$work/e.jpg" || fail "a headless copy ($how) made no picture"
    rm -f "$work/e.jpg"
  done
  kill -0 $window 2>/dev/null || fail "the window ended"
  kill $window; wait $window 2>/dev/null
  window=
  rm -f "$work/e.jpg"

  # No window yet: the copy that takes the lock opens it, the other waits for its listen.
  "$program" "$work/d.mp4" & one=$!
  "$program" "$work/e.mp4" & other=$!
  picture_made "$work/d.jpg" || fail "no picture of d.mp4 from two copies started together"
  picture_made "$work/e.jpg" || fail "no picture of e.mp4 from two copies started together"
  sleep 0.5
  running=0
  for pid in $one $other; do kill -0 $pid 2>/dev/null && running=$((running + 1)); done
  kill $one $other 2>/dev/null; wait 2>/dev/null
  [ $running = 1 ] || fail "$running copies kept running, not one window"
  echo "later copies handed their requests to the window, which made every picture"
' bash "$program" "$work"
