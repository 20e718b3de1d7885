#!/usr/bin/env bash
# Screenshots of the main window under Xvfb, for looking at it as a user
# would: before a job, while its progress shows, and after it.
#   tools/screenshot_window.sh BUILD_DIR PICTURE OUTPUT_PREFIX
# Needs xvfb-run and ImageMagick's import.
set -euo pipefail
build=${1:?usage: screenshot_window.sh BUILD_DIR PICTURE OUTPUT_PREFIX}
picture=${2:?}
prefix=${3:?}
preview="$build/bin/window_preview"
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  set -e
  "$0" & pid=$!; sleep 2; import -window root "$2-before.png"; kill $pid; wait $pid || true
  "$0" "$1" 400 & pid=$!; sleep 4; import -window root "$2-during.png"
  sleep 8; import -window root "$2-after.png"; kill $pid; wait $pid || true
' "$preview" "$picture" "$prefix"
echo "written: $prefix-before.png $prefix-during.png $prefix-after.png"
