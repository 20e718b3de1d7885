#!/usr/bin/env bash
# Runs a command that makes files only when its inputs changed since it last
# succeeded: the key is the checksum of the files named and of the FFmpeg
# tools' version (`ffmpeg -version`), kept in STAMP after a success. A run
# that fails or breaks off leaves no stamp, so the next one makes all again.
#
#   tools/make_once.sh STAMP KEY_FILE... -- COMMAND [ARGUMENT...]
set -euo pipefail
stamp=${1:?usage: make_once.sh STAMP KEY_FILE... -- COMMAND [ARGUMENT...]}
shift
keys=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  keys+=("$1")
  shift
done
[ $# -gt 1 ] || { echo "make_once.sh: no command after --" >&2; exit 2; }
shift

key=$( {
  for file in "${keys[@]}"; do
    printf '%s\n' "$(basename "$file")"
    cat "$file"
  done
  ffmpeg -version
} | sha256sum | cut -d' ' -f1)

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
  echo "make_once.sh: $(basename "$stamp" .stamp) is up to date"
  exit 0
fi
mkdir -p "$(dirname "$stamp")"
rm -f "$stamp"
"$@"
printf '%s\n' "$key" >"$stamp"
