#!/usr/bin/env bash
# The layer check refuses what it should: each case copies src/, plants a
# file (a new one, or one written over) holding one include (its text read as printf's %b reads it, so \n
# breaks a line) and expects the check to fail (status 1) naming that include.
# Usage: check_layer_check.sh PYTHON CHECKER SRC_DIR TABLE_FILE WIDGETS_DIR WORK_DIR
set -euo pipefail
python=$1 checker=$2 src=$3 table=$4 widgets=$5 work=$6

failures=0
# case name | file to plant (under src/) | include line | expected text in the report
while IFS='|' read -r name file include expected; do
  [ -n "$name" ] || continue
  copy="$work/$name"
  rm -rf "$copy"
  mkdir -p "$copy"
  cp -R "$src/." "$copy/"
  printf '%b\n' "$include" >"$copy/$file"
  status=0
  report=$("$python" "$checker" "$copy" "$table" "$widgets" 2>&1) || status=$?
  if [ "$status" -ne 1 ] || ! grep -qF -- "$expected" <<<"$report"; then
    echo "FAIL $name: status $status, expected 1 and \"$expected\"; the check said:"
    echo "$report"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
  rm -rf "$copy"
done <<'CASES'
video_includes_sheet|video/planted.cpp|#include "sheet/grab_job.h"|src/video/planted.cpp:1: video may not include sheet/grab_job.h (sheet)
video_includes_sheet_angled|video/planted.h|#include <sheet/grab_request.h>|video may not include sheet/grab_request.h (sheet)
core_includes_upper_video|video/core/planted.cpp|#include "video/frame_source.h"|video/core may not include video/frame_source.h (video)
core_includes_common|video/core/planted.h|#include "common/messages.h"|video/core may not include common/messages.h (common)
picture_includes_surface|picture/planted.cpp|#include "surface/drawing_surface.h"|picture may not include surface/drawing_surface.h (surface)
sheet_includes_ui|sheet/planted.h|#include "ui/session.h"|sheet may not include ui/session.h (ui)
widgets_in_sheet|sheet/planted.cpp|#include <QPushButton>|sheet may not include QPushButton (widgets)
widgets_module_in_surface|surface/planted.cpp|#include <QtWidgets/QLabel>|surface may not include QtWidgets/QLabel (widgets)
widgets_quoted_in_common|common/planted.cpp|#include "QMessageBox"|common may not include QMessageBox (widgets)
unknown_quoted_header|startup/planted.cpp|#include "frame_source.h"|"frame_source.h" is no header under src/
dot_dot_into_sheet|video/planted.cpp|#include "video/../sheet/grab_job.h"|video may not include video/../sheet/grab_job.h, that is sheet/grab_job.h, (sheet)
dot_dot_within_common|video/core/planted.cpp|#include <common/ffmpeg/../messages.h>|video/core may not include common/ffmpeg/../messages.h, that is common/messages.h, (common)
beside_the_including_file|video/core/planted.cpp|#include "../frame_source.h"|video/core may not include ../frame_source.h, that is video/frame_source.h, (video)
outside_src|video/planted.cpp|#include "../../tools/x.h"|"../../tools/x.h" is no header under src/
macro_include|sheet/planted.cpp|#define UI_HEADER "ui/session.h"\n#include UI_HEADER|src/sheet/planted.cpp:2: the include UI_HEADER names no header
comment_before_the_name|video/planted.cpp|#include /* the job */ "sheet/grab_job.h"|src/video/planted.cpp:1: video may not include sheet/grab_job.h (sheet)
comment_before_the_directive|video/planted.cpp|/* a */ # /* b */ include "sheet/grab_job.h" // c|video may not include sheet/grab_job.h (sheet)
continued_line|sheet/planted.h|#include \\\n  "ui/session.h"|src/sheet/planted.h:1: sheet may not include ui/session.h (ui)
comment_opener_in_a_string|sheet/planted.cpp|const char* kOpen = "/*";\n#include "ui/session.h"\n// */|src/sheet/planted.cpp:2: sheet may not include ui/session.h (ui)
digit_separator|sheet/planted.cpp|int k = 1'000;\n#include "ui/session.h"\nchar q = 'x';|src/sheet/planted.cpp:2: sheet may not include ui/session.h (ui)
digraph|sheet/planted.cpp|%:include "ui/session.h"|sheet may not include ui/session.h (ui)
include_next|sheet/planted.cpp|#include_next <ui/session.h>|sheet may not include ui/session.h (ui)
inline_file|picture/planted.inl|#include "surface/drawing_surface.h"|src/picture/planted.inl:1: picture may not include surface/drawing_surface.h (surface)
template_file|common/planted.h.in|#include "video/frame_source.h"|common may not include video/frame_source.h (video)
units_in_a_loop|video/core/frame_clock.cpp|#include "video/core/video_decoder.h"|units that include each other: src/video/core/frame_clock src/video/core/video_decoder
not_in_normal_form|sheet/planted.cpp|#include "sheet/./grab_job.h"|write "sheet/./grab_job.h" as "sheet/grab_job.h"
CASES
exit $((failures > 0))
