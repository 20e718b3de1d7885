#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed program there,
# headless, on a clip: it must find its module through its own location and
# make a 3x3 sheet of 160x120 cells (500x470 pixels); without options, the
# installed defaults make a 4x4 sheet of 320x180 cells (1305x835 pixels).
set -euo pipefail
build=$1 clip=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with space"
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/stillreel lib/stillreel/libstillreel-frameserver.so share/applications/stillreel.desktop \
         share/icons/hicolor/{32x32,48x48,64x64,128x128,256x256}/apps/stillreel.png \
         share/icons/hicolor/scalable/apps/stillreel.svg share/metainfo/org.stillreel.stillreel.metainfo.xml \
         share/bash-completion/completions/stillreel share/zsh/site-functions/_stillreel \
         share/man/man1/stillreel.1 share/stillreel/stillreel.ini share/stillreel/stillreel-record.schema.json; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
# Each theme icon is drawn at the size its folder names.
for size in 32 48 64 128 256; do
  got=$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' \
        "$prefix/share/icons/hicolor/${size}x${size}/apps/stillreel.png")
  [ "$got" = "${size}x${size}" ] || { echo "the ${size}x${size} icon is $got" >&2; exit 1; }
done

mkdir -p "$work/run" "$work/tmp" "$work/config" && chmod 700 "$work/run"
cp "$clip" "$work/clip.mp4"
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen

# Prints the pixel size of a JPEG file as WxH.
jpeg_size() {
  python3 - "$1" <<'PY'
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
}

"$prefix/bin/stillreel" /i "$work/clip.mp4" /m 3x3 /s 160x120 /o "$work/sheet.jpg"
size=$(jpeg_size "$work/sheet.jpg")
[ "$size" = "500x470" ] || { echo "sheet is $size, not 500x470" >&2; exit 1; }

"$prefix/bin/stillreel" "$work/clip.mp4"
defaults=$(jpeg_size "$work/clip.jpg")
[ "$defaults" = "1305x835" ] || { echo "the installed defaults made $defaults, not a 1305x835 sheet" >&2; exit 1; }
echo "installed program made a $size sheet, and a $defaults sheet from its installed defaults"
