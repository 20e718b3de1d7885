#!/usr/bin/env bash
# Makes the broken inputs of the sweep from the test clips, as the case table
# tests/sweep/cases.txt lists them, into OUTPUT_FOLDER (emptied first), with
#   sizes.txt     name, width and height of the clip each input was made from
#                 (what a picture from it is sized by), "- -" when none
#   SHA256SUMS    the checksum of every input file
#   LISTING       every entry with its type, mode and size
# Random bytes come from a seeded generator, so every run makes the same files.
#
#   tools/make_broken_inputs.sh CASES_FILE CLIPS_FOLDER OUTPUT_FOLDER
set -euo pipefail
cases=${1:?usage: make_broken_inputs.sh CASES_FILE CLIPS_FOLDER OUTPUT_FOLDER}
clips=${2:?clips folder}
out=${3:?output folder}
readonly kNoiseRun=4096

# Makes way for a fresh set even when an earlier set left unreadable files.
if [ -d "$out" ]; then chmod -R u+rwx "$out"; rm -rf "$out"; fi
mkdir -p "$out"
out=$(cd "$out" && pwd)

random_bytes() {  # random_bytes COUNT SEED
  perl -e 'srand($ARGV[1]); print map { chr(int(rand(256))) } 1 .. $ARGV[0]' "$1" "$2"
}

# The displayed size of a clip: its coded size, turned by a quarter-turn rotation.
clip_size() {
  local size rotation
  size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of default=nw=1:nk=1 "$1" |
    head -2 | tr '\n' ' ')
  rotation=$(ffprobe -v error -select_streams v:0 -show_entries stream_side_data=rotation -of default=nw=1:nk=1 "$1" |
    grep -E '^-?[0-9]+$' | head -1 || true)
  set -- $size
  case "${rotation#-}" in
    90 | 270) echo "$2 $1" ;;
    *) echo "$1 $2" ;;
  esac
}

# H.264 of width x height: 4:2:0 for even sizes, 4:4:4 for odd ones. The
# sources make no picture below 2x2, so a smaller clip is scaled down.
encode_clip() {  # encode_clip WIDTH HEIGHT PATH
  local w=$1 h=$2 format=yuv420p
  [ $((w % 2)) -eq 0 ] && [ $((h % 2)) -eq 0 ] || format=yuv444p
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=s=$(( w < 2 ? 2 : w ))x$(( h < 2 ? 2 : h )):r=5:d=1,scale=${w}:${h}" \
    -c:v libx264 -preset ultrafast -pix_fmt "$format" "$3" 2>/dev/null
}

# The largest clip up to WxH that the encoder makes: both sides are halved
# until it succeeds.
make_clip() {  # make_clip WxH PATH
  local w=${1%x*} h=${1#*x}
  until encode_clip "$w" "$h" "$2"; do
    if [ "$w" -le 1 ] && [ "$h" -le 1 ]; then
      echo "the encoder makes no clip of $1 or below" >&2
      return 1
    fi
    w=$(( (w + 1) / 2 )) h=$(( (h + 1) / 2 ))
  done
}

seed=1
make_input() {  # make_input NAME RECIPE ARGUMENT BASE
  local name=$1 recipe=$2 argument=$3 base=$4 path=$out/$1 size="- -"
  [ "$base" = - ] || { [ -e "$out/$base" ] && base=$out/$base || base=$clips/$base; }
  seed=$((seed + 1))
  case "$recipe" in
    zero) : >"$path" ;;
    cut) head -c $(( $(stat -c %s "$base") * argument / 100 )) "$base" >"$path"; size=$(clip_size "$base") ;;
    noise)
      cp "$base" "$path"
      random_bytes "$kNoiseRun" "$seed" |
        dd of="$path" bs=1 seek=$(( $(stat -c %s "$base") / 2 )) conv=notrunc status=none
      size=$(clip_size "$base") ;;
    random) random_bytes "$argument" "$seed" >"$path" ;;
    text) printf 'This is not a video.\nJust some text under a video name.\n' >"$path" ;;
    folder) mkdir "$path" ;;
    unreadable) cp "$base" "$path"; chmod 0000 "$path" ;;
    fifo) mkfifo "$path" ;;
    script) printf 'SetMemoryMax(32)\r\nDirectshowSource("%s")\r\nreturn last\r\n\r\n' "$base" >"$path" ;;
    clip) make_clip "$argument" "$path"; size=$(clip_size "$path") ;;
    copy) cp "$base" "$path"; size=$(clip_size "$base") ;;
    *) echo "unknown recipe $recipe for $name" >&2; return 1 ;;
  esac
  echo "$name $size" >>"$out/sizes.txt"
}

: >"$out/sizes.txt"
while read -r name recipe argument base _; do
  case "$name" in '' | '#'*) continue ;; esac
  make_input "$name" "$recipe" "$argument" "$base"
done <"$cases"
# Files without read permission are checked by their listing only.
(cd "$out" && find . -type f ! -name SHA256SUMS ! -name sizes.txt -perm -u+r -print0 | sort -z |
  xargs -0 sha256sum >SHA256SUMS)
(cd "$out" && find . -mindepth 1 ! -name LISTING \( -type d -printf '%p %y %m\n' -o -printf '%p %y %m %s\n' \) |
  sort >LISTING)
