#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed program there,
# headless, on a clip: it must find its module through its own location and
# make a 3x3 sheet of 160x120 cells (500x470 pixels).
set -euo pipefail
build=$1 clip=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with space"
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/stillreel lib/stillreel/libstillreel-frameserver.so share/applications/stillreel.desktop \
         share/icons/hicolor/32x32/apps/stillreel.png share/icons/hicolor/128x128/apps/stillreel.png \
         share/man/man1/stillreel.1; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done

mkdir -p "$work/run" "$work/tmp" && chmod 700 "$work/run"
cp "$clip" "$work/clip.mp4"
XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen \
  "$prefix/bin/stillreel" /i "$work/clip.mp4" /m 3x3 /s 160x120 /o "$work/sheet.jpg"
size=$(QT_QPA_PLATFORM=offscreen python3 - "$work/sheet.jpg" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:3] == b'\xff\xd8\xff', 'not JPEG data'
i = 2
while i < len(data):
    marker, length = data[i + 1], struct.unpack('>H', data[i + 2:i + 4])[0]
    if 0xC0 <= marker <= 0xC3:
        h, w = struct.unpack('>HH', data[i + 5:i + 9])
        print(f'{w}x{h}')
        break
    i += 2 + length
PY
)
[ "$size" = "500x470" ] || { echo "sheet is $size, not 500x470" >&2; exit 1; }
echo "installed program made a $size sheet"
