#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks the thumbnailer entry: its
# keys, its MimeType list equal to the desktop entry's, and the installed
# program making thumbnails the way a file manager asks, for a file: URI and a
# plain path, with no runtime folder (as in a sandbox that gives none).
set -euo pipefail
build=$1 clip=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/thumbnailers/stillreel.thumbnailer"
desktop="$prefix/share/applications/stillreel.desktop"
fail() { echo "$*" >&2; exit 1; }

[ "$(head -n 1 "$entry")" = "[Thumbnailer Entry]" ] || fail "no [Thumbnailer Entry] group"
key() { sed -n "s/^$1=//p" "$2"; }
[ "$(key TryExec "$entry")" = "stillreel" ] || fail "TryExec is not stillreel"
[ "$(key Exec "$entry")" = "stillreel --thumbnail -s %s %i %o" ] || fail "Exec is $(key Exec "$entry")"
[ -n "$(key MimeType "$entry")" ] || fail "no MimeType"
[ "$(key MimeType "$entry")" = "$(key MimeType "$desktop")" ] || fail "MimeType differs from the desktop entry's"

cp "$clip" "$work/a clip %.mp4"
run() { env -u XDG_RUNTIME_DIR TMPDIR=/nonexistent QT_QPA_PLATFORM= "$prefix/bin/stillreel" --thumbnail "$@"; }
run -s 128 "file://$work/a%20clip%20%25.mp4" "$work/uri.png"
run -s 100 "$work/a clip %.mp4" "$work/path.png"
for picture in uri.png:128 path.png:100; do
  file=${picture%%:*} size=${picture##*:}
  read -r width height < <(python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not PNG data"
print(*struct.unpack(">II", data[16:24]))' "$work/$file")
  [ "$width" -le "$size" ] && [ "$height" -le "$size" ] && [ "$width" -eq "$size" -o "$height" -eq "$size" ] ||
    fail "$file is ${width}x$height, not fitted into $size"
done
if run -s 128 "$work/missing.mp4" "$work/missing.png" 2>/dev/null; then fail "a missing video made a thumbnail"; fi
[ ! -e "$work/missing.png" ] || fail "a failed thumbnail left a file"
echo "installed thumbnailer made its thumbnails"
