#!/usr/bin/env bash
# The window under a window manager that prevents focus stealing (metacity):
# a later copy brings the window forward with the time of its startup
# notification ID, where a plain activation request is refused, and ends
# with status 0; Alt+F4 ends an idle window as "Exit" does, and during a job
# stops it and ends the program with status 1; one stop signal
# ends a window session while a message box shows, with no picture written.
# Skips (status 77) where no X server or window manager can be started.
set -uo pipefail
program=$1 clip=$2 stamp=$3 other=$4
for tool in xvfb-run xdotool xprop metacity ffmpeg; do
  command -v $tool >/dev/null || { echo "no $tool"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/tmp" "$work/config" && chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORM DESKTOP_STARTUP_ID XDG_ACTIVATION_TOKEN

xvfb-run -a -s "-screen 0 1024x768x24" true 2>/dev/null || { echo "cannot start Xvfb"; exit 77; }

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  program=$1 work=$2 stamp=$3 other=$4
  pids=
  fail() { echo "$*"; kill $pids 2>/dev/null; exit 1; }
  # Waits up to 10 s for the command to succeed.
  within() { for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done; return 1; }
  active() { xdotool getactivewindow 2>/dev/null; }
  # The user works in the other window: a click and some typing give it a
  # fresh user time.
  use_other() {
    eval "$(xdotool getwindowgeometry --shell "$other_window")"
    xdotool mousemove $((X + 40)) $((Y + 40)) click 1
    xdotool type --delay 20 abc
    sleep 0.3
    [ "$(active)" = "$other_window" ] || fail "the other window did not take the focus"
  }
  metacity --replace --sm-disable 2>/dev/null & pids="$pids $!"
  within sh -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q \"window id\"" || fail "metacity did not start"

  "$program" 2>/dev/null & window=$!; pids="$pids $window"
  within xdotool search --name "^Stillreel$" >/dev/null || fail "no window"
  sleep 0.5
  own_window=$(active)
  "$other" 2>/dev/null & pids="$pids $!"
  within sh -c "[ \"\$(xdotool getactivewindow)\" != $own_window ]" || fail "the other window got no focus"
  other_window=$(active)
  xdotool windowmove "$other_window" 0 0
  sleep 0.3

  # Without a launch time the window manager refuses: the window only asks for attention.
  use_other
  timeout 20 "$program"; status=$?
  [ $status = 0 ] || fail "a later copy with no video ended with $status"
  sleep 0.5
  [ "$(active)" = "$other_window" ] || fail "a plain activation stole the focus: no focus-stealing prevention to test against"
  # With the startup ID a launcher gives, the window comes forward.
  use_other
  DESKTOP_STARTUP_ID="launcher-1-stillreel_TIME$("$stamp")" timeout 20 "$program"; status=$?
  [ $status = 0 ] || fail "a later copy with a startup ID ended with $status"
  within sh -c "[ \"\$(xdotool getactivewindow)\" = $own_window ]" || fail "the window did not come forward"

  # Alt+F4 on the idle window: the program ends as after Exit.
  xdotool key --clearmodifiers alt+F4
  within sh -c "! kill -0 $window 2>/dev/null" || fail "Alt+F4 did not end the program"
  wait $window; status=$?
  [ $status = 0 ] || fail "Alt+F4 ended the program with $status"

  # Alt+F4 during a job (the stand-in job of window_preview, a stage every
  # 300 ms): the job stops as with Esc and the program ends with status 1.
  ffmpeg -v error -f lavfi -i testsrc=size=320x180 -frames:v 1 "$work/picture.png" 2>/dev/null ||
    fail "no picture for the stand-in job"
  "$other" "$work/picture.png" 300 2>/dev/null & busy=$!; pids="$pids $busy"
  within sh -c "[ \$(xdotool search --pid $busy --name \"^Stillreel$\" 2>/dev/null | wc -l) -ge 1 ]" || fail "no busy window"
  sleep 1.5
  xdotool key --clearmodifiers alt+F4
  within sh -c "! kill -0 $busy 2>/dev/null" || fail "Alt+F4 during a job did not end the program"
  wait $busy; status=$?
  [ $status = 1 ] || fail "Alt+F4 during a job ended the program with $status, not 1"

  # One SIGTERM while the box of a failed job shows ends the program.
  "$program" /i "$work/missing.mp4" /o "$work/missing.jpg" 2>/dev/null & failing=$!; pids="$pids $failing"
  # The window and its box, each with the title "Stillreel".
  within sh -c "[ \$(xdotool search --pid $failing --name \"^Stillreel$\" | wc -l) -ge 3 ]" || fail "no message box"
  kill -TERM $failing
  within sh -c "! kill -0 $failing 2>/dev/null" || fail "one SIGTERM under a box did not end the program"
  wait $failing; status=$?
  [ $status = 143 ] || fail "the signal ended the program with $status, not 143"
  [ -e "$work/missing.jpg" ] && fail "a picture was written"
  kill $pids 2>/dev/null
  echo "the window came forward with the launch time, Alt+F4 ended it, one signal ended a session under a box"
' bash "$program" "$work" "$stamp" "$other"
