#!/usr/bin/env bash
# The manual page renders with every groff warning on and none given.
set -euo pipefail
groff=$1 page=$2
warnings=$("$groff" -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  printf 'groff warned:\n%s\n' "$warnings" >&2
  exit 1
fi
"$groff" -man -Tutf8 -P -c -P -b -P -u "$page" | grep -q 'EXIT STATUS'
