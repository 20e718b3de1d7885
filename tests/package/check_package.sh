#!/usr/bin/env bash
# The Debian package, once installed into this machine (`make test-package`
# installs it first): what it holds and depends on, lintian's verdict, and the
# installed program making a sheet headless and a file manager's thumbnail of
# the sample video.
set -euo pipefail
deb=$1 sample=$2
failed=0
fail() { echo "check_package: $*" >&2; failed=1; }

echo "== lintian"
lintian --fail-on error --info "$deb" || fail "lintian reports errors"

# What no tool finds from the program's libraries: libavfilter (opened with
# dlopen), the fonts of the sheet and the messages, the image-format plugins,
# xdg-open for the preview click; and what dpkg-shlibdeps does find.
depends=$(dpkg-deb -f "$deb" Depends)
echo "== Depends: $depends"
for needed in libavfilter8 fonts-dejavu-core fonts-wqy-zenhei fonts-lohit-deva fonts-tlwg-loma fonts-symbola qt6-image-formats-plugins xdg-utils \
              libavformat59 libavcodec59 libswscale6 libqt6widgets6 libwebp7 libwebpmux3; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends does not name $needed"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/stillreel ./usr/lib/stillreel/libstillreel-frameserver.so \
            ./usr/share/man/man1/stillreel.1.gz ./usr/share/doc/stillreel/copyright \
            ./usr/share/doc/stillreel/changelog.gz \
            ./usr/share/metainfo/org.stillreel.stillreel.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/stillreel.svg \
            ./usr/share/icons/hicolor/256x256/apps/stillreel.png \
            ./usr/share/bash-completion/completions/stillreel ./usr/share/zsh/vendor-completions/_stillreel \
            ./usr/share/applications/stillreel.desktop ./usr/share/thumbnailers/stillreel.thumbnailer; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
if grep -qi 'stand_in' <<<"$contents"; then fail "the package ships the test stand-in module"; fi

[ "$(dpkg-query -W -f '${db:Status-Status}' stillreel 2>/dev/null)" = installed ] ||
  { echo "check_package: stillreel is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/config" && chmod 700 "$work/run"
cp "$sample" "$work/sample.mp4"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORM

echo "== the installed program"
version=$(dpkg-deb -f "$deb" Version)
[ "$(/usr/bin/stillreel --version)" = "Stillreel v$version" ] ||
  fail "the package is version $version, the program says $(/usr/bin/stillreel --version)"
saved=$(/usr/bin/stillreel --headless /i "$work/sample.mp4" /m 3x3 /s 160x90 /o "$work/sheet.jpg") ||
  fail "the headless run failed"
[ "$saved" = "$work/sheet.jpg" ] || fail "the headless run printed '$saved'"
file -b "$work/sheet.jpg" 2>/dev/null | grep -q '^JPEG image data.*, 500x380' ||
  fail "the sheet is not a 500x380 JPEG: $(file -b "$work/sheet.jpg" 2>&1)"

/usr/bin/stillreel --thumbnail -s 128 "file://$work/sample.mp4" "$work/thumb.png" || fail "the thumbnail run failed"
file -b "$work/thumb.png" 2>/dev/null | grep -qE '^PNG image data, 128 x [0-9]+' ||
  fail "the thumbnail is not a 128 pixels wide PNG: $(file -b "$work/thumb.png" 2>&1)"

[ "$failed" = 0 ] && echo "check_package: the package installs, runs and passes lintian"
exit "$failed"
