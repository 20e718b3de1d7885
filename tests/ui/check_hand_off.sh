#!/usr/bin/env bash
# One window for many videos, under a real X server: while a window is open, a
# later copy started with a video hands the video over and ends with status 0
# at once, and the window makes the picture; copies started together (a
# relative path, /o) are all taken; a later copy with no video ends with
# status 3, and a headless one (no display, or --headless) makes its picture
# itself. Then two copies with videos started at the
# same moment, no window open yet: one becomes the window and makes both
# pictures. Skips (status 77) where no X server can be started.
set -uo pipefail
program=$1 clip=$2
command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null || { echo "no xvfb-run or xwininfo"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/tmp" "$work/config" "$work/My Clips" && chmod 700 "$work/run"
for name in a.mp4 "My Clips/b ü.mp4" c.mp4 d.mp4 e.mp4; do cp "$clip" "$work/$name"; done
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORM

xvfb-run -a -s "-screen 0 800x600x24" true 2>/dev/null || { echo "cannot start Xvfb"; exit 77; }

xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  program=$1 work=$2
  window=
  fail() { echo "$*"; [ -n "$window" ] && kill $window 2>/dev/null; exit 1; }
  # Waits up to 30 s for a finished JPEG picture.
  picture_made() {
    for _ in $(seq 300); do
      head -c 3 "$1" 2>/dev/null | od -An -tx1 | grep -q "ff d8 ff" && return 0
      sleep 0.1
    done
    return 1
  }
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

  later_copy 0 "$work/a.mp4"
  picture_made "$work/a.jpg" || fail "the window made no picture of the handed-over video"

  (cd "$work/My Clips" && timeout 20 "$program" "b ü.mp4") & relative=$!
  timeout 20 "$program" /i "$work/c.mp4" /o "$work/c sheet.jpg" & given=$!
  wait $relative || fail "the copy with a relative path ended with $?"
  wait $given || fail "the copy with /o ended with $?"
  picture_made "$work/My Clips/b ü.jpg" || fail "no picture beside the video named by a relative path"
  picture_made "$work/c sheet.jpg" || fail "no picture at the path /o gave"
  [ -e "$work/c.jpg" ] && fail "the /o path was not kept"

  later_copy 3
  grep -qx "Stillreel: another copy of this program is already running." "$work/stderr" || fail "no line: $(cat "$work/stderr")"
  # A headless copy takes no lock: it makes its own picture beside the window.
  for how in "no display" --headless; do
    if [ "$how" = --headless ]; then
      saved=$(timeout 20 "$program" --headless "$work/e.mp4" 2>"$work/stderr")
    else
      saved=$(QT_QPA_PLATFORM=offscreen timeout 20 "$program" "$work/e.mp4" 2>"$work/stderr")
    fi || fail "a headless copy ($how) failed: $(cat "$work/stderr")"
    [ "$saved" = "$work/e.jpg" ] || fail "a headless copy ($how) printed \"$saved\", not its picture"
    picture_made "$work/e.jpg" || fail "a headless copy ($how) made no picture"
    rm -f "$work/e.jpg"
  done
  kill -0 $window 2>/dev/null || fail "the window ended"
  kill $window; wait $window 2>/dev/null
  window=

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
  echo "later copies handed their videos to the window, which made every picture"
' bash "$program" "$work"
