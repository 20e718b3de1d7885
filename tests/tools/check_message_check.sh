#!/usr/bin/env bash
# The message check refuses what it should: each case copies src/, plants a
# new file holding one line and expects the check to fail (status 1) with the
# text given.
# Usage: check_message_check.sh PYTHON CHECKER SRC_DIR WORK_DIR
set -euo pipefail
python=$1 checker=$2 src=$3 work=$4

failures=0
# case name | file to plant (under src/) | its line | expected text in the report
while IFS='|' read -r name file line expected; do
  [ -n "$name" ] || continue
  copy="$work/$name"
  rm -rf "$copy"
  mkdir -p "$copy"
  cp -R "$src/." "$copy/"
  printf '%s\n' "$line" >"$copy/$file"
  status=0
  report=$("$python" "$checker" "$copy" 2>&1) || status=$?
  if [ "$status" -ne 1 ] || ! grep -qF -- "$expected" <<<"$report"; then
    echo "FAIL $name: status $status, expected 1 and \"$expected\"; the check said:"
    echo "$report"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
  rm -rf "$copy"
done <<'CASES'
box_in_the_video_layer|video/planted.cpp|void F() { ShowMessage(text, "Error", MessageIcon::Error); }|src/video/planted.cpp:1: ShowMessage is called outside its places
error_shown_below_the_job|sheet/planted.cpp|void F(const JobError& e) { ShowError(e); }|src/sheet/planted.cpp:1: ShowError is called outside its places
error_shown_by_the_picture_layer|picture/planted.cpp|void F(const JobError& e) { stillreel::ShowError (e); }|ShowError is called outside its places
heading_copied_out|sheet/planted.cpp|const std::string kText = "Unable to open file:\n";|repeats the catalogue text UnableToOpenFile
caption_copied_out|ui/planted.cpp|auto c = QStringLiteral("Please wait...Initialize.");|repeats the catalogue text InitializeCaption
CASES
exit $((failures > 0))
