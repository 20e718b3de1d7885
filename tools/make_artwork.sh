#!/usr/bin/env bash
# Redraws the main window's backdrop and the program icon into
# src/ui/resources/ (committed; the build does not run this). Needs a C++
# compiler and Qt 6 Gui, as the build does.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../src/ui/resources}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
c++ -std=c++20 -O1 -fPIC -Wall -Wextra -o "$work/draw_artwork" "$here/artwork/draw_artwork.cpp" \
  $(pkg-config --cflags --libs Qt6Gui)
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$work/draw_artwork" "$out"
echo "artwork written to $out"
