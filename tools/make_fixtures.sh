#!/usr/bin/env bash
# Makes the test clips with the FFmpeg command-line tool, into the folder given
# (a build step through tools/make_once.sh, so only when this script or FFmpeg
# changed; tests/video/CMakeLists.txt). Every clip is 320x240
# unless noted, and every frame carries its own index as a block code: the top
# 40 rows hold 16 cells of W/16 pixels, most significant bit on the left, a
# white cell for a 1 and a black cell for a 0 (read the middle of each cell and
# compare its brightness with 128). The picture below moves (FFmpeg's testsrc2),
# so the encoders produce real motion-compensated streams.
#
# Clips (file name: what it is; frame count a full sequential decode gives):
#   h264_bframes.mp4   H.264 with B-frames, 25 fps, 8 s, keyframe every 50, AAC tone; 200
#   h264_bframes.mkv   the same video in Matroska (millisecond timestamps), audio as stream 0; the
#                      video starts 23 ms after the audio; 200
#   delayed_video.mkv, delayed_video.mp4  h264_bframes.mp4's streams with the video 0.5 s after the
#                      audio; 200
#   video_first.mkv    the same with the audio 0.5 s after the video; 200
#   remuxed.ts         h264_bframes.mp4 remuxed into MPEG-TS: video at 1.480 s, audio at 1.4568 s; 200
#   cueless.mkv        H.264 with B-frames, 640x480, 25 fps, 12 s, keyframe every 50, written to a pipe:
#                      Matroska without Cues (and without a duration); 300
#   reencoded.mkv      h264_bframes.mp4's first 6 s encoded again: MPEG-4 Part 2 at 240x180 in Matroska, 25 fps; 150
#   h264_25frames.mp4  H.264, 25 frames at 25 fps (one second); 25
#   edit_list.mp4      h264_bframes.mp4 cut from 1.3 s for 3 s by stream copy (an edit list)
#   short_cut.mp4      h264_bframes.mp4's video cut from 0.3 s for 1.6 s by stream copy: its one keyframe
#                      before the end lies before the edit list's start, so the packets read from it
#                      to the end begin with frames flagged to be discarded; 50 packets, 42 frames
#   one_cut.mp4        h264_bframes.mp4's video from 0.04 s by stream copy: the edit list drops the
#                      first frame, and the container still states 200; 199 (frame k is the clip's k+1)
#   mpeg2.ts           MPEG-2, open GOP with B-frames, in MPEG-TS (start time 1.4 s), 25 fps, 6 s; 150
#   mpeg4_bframes.avi  MPEG-4 Part 2 with B-frames in AVI, 25 fps, 6 s; 150
#   mjpeg.avi          MJPEG (full-range yuvj420p) in AVI, 25 fps, 3 s; 75
#   vp9.webm           VP9 with hidden alt-ref frames in WebM, 25 fps, 4 s; 100
#   hevc10.mkv         HEVC 10-bit (yuv420p10le), open GOP, 25 fps, 4 s; 100
#   rotated.mp4        H.264 coded 240x320 with a 90-degree display rotation, shown 320x240, 2 s; 50
#   audio_only.m4a     AAC only, 2 s
#   audio_only.mkv     the same audio in Matroska
#   unknown_codec.avi  mjpeg.avi's stream relabelled with the FourCC "QQQQ", which no decoder reads
#   truncated.ts       H.264 in MPEG-TS, 8 s made, cut at the start of packet 150 (decode order); 150
#   odd641.mkv         H.264 yuv444p 641x480, 25 fps, 10 frames; 10
#   ntsc.mp4           H.264 at 30000/1001 fps, 90 frames; 90
#   film.mp4           H.264 at 24000/1001 fps, 96 frames (4.004 s); 96
#   half_rate.mp4      H.264 at 25/2 fps, 50 frames (4 s); 50
#   slideshow.mp4      H.264 at 2/5 fps, 8 frames 2.5 s apart (20 s); 8
#   two_rate.mp4       H.264 without B-frames, 50 frames at 25 fps, then from 2.000 s 25 frames at
#                      12.5 fps; the last one ends at 4.000 s (its sample lasts 80 ms); 75
#   two_rate_cut.mp4   two_rate.mp4 cut from 1.3 s by stream copy (an edit list: the frames from the
#                      keyframe at 1 s to 1.3 s are read but not shown); 42
#   intra_refresh.mkv  H.264 with intra refresh, no B-frames, 25 fps, 6 s: the container's keyframes
#                      are P-frames where a refresh wave starts (keyframe flags that lie); 150
#   vfr.mkv            H.264, 100 frames 40 ms apart, then 50 frames 80 ms apart (variable rate); 150
#   three_rate.mkv     H.264 with B-frames, 30 frames at 10 fps, then 90 at 30 fps from 3 s, then 180 at
#                      60 fps from 6 s (the stated rate is 10 fps; millisecond timestamps); 300
#   three_rate.webm    VP9 with the same timestamps in WebM; 300
#   three_rate_delayed.mkv  three_rate.mkv's video 0.5 s after h264_bframes.mp4's audio; 300
#   open_gop.mkv       H.264 with open GOPs (B-frames before each keyframe lean on the GOP before), a
#                      keyframe every second, 25 fps, 6 s; 150
#   open_gop.ts        the same stream in MPEG-TS (start time 1.4 s), where a seek lands on any packet; 150
#   lying_keyframes.mp4  MPEG-4 Part 2 with B-frames, a keyframe every 50, 25 fps, 6 s; its sync-sample
#                      table names a P-frame in place of the second keyframe: a decode started at
#                      that "keyframe" predicts from a grey picture, and the B-frames decoded after
#                      it are shown before it; 150
#   program_stream.mpg  MPEG-2 with B-frames in an MPEG program stream of large packs, where a pack
#                      holding the start of two frames gives only the first a timestamp, 25 fps, 6 s; 150
#   joined.ts          two MPEG-TS captures joined with cat (H.264 with B-frames, 3 s each, both
#                      starting at 1.4 s): the timestamps jump back half-way; 150
#   leap.ts            the same two captures, the second one stamped 100 s later: the timestamps jump
#                      forward half-way, which in MPEG-TS is no real gap; 150
#   restarted.mkv      H.264 with B-frames in Matroska, 25 fps, 6 s, whose clock restarts from 0 at
#                      3 s (tools/restart_matroska_clock.pl): the timestamps jump back half-way; 150
#   small_restart.mkv  MPEG-4 Part 2 with B-frames in Matroska, 25 fps, 147 frames, keyframes at 0 and
#                      2.24 s only, whose clock restarts from 0 at 2.24 s: both Cues entries read 0,
#                      so they do not show the jump; 147
#   early_restart.mkv  the same with its second keyframe at 0.32 s, where the clock restarts: a jump
#                      back of 0.32 s that no cluster the cheap probe reads shows; 147
#   midgop_restart.mkv MPEG-4 Part 2 with B-frames in Matroska, 25 fps, 147 frames, one keyframe, clusters
#                      of 1.8 s, whose clock restarts from 0 at the second cluster (1.84 s), in the
#                      middle of a GOP: the first packet after the jump is a P-frame shown after two
#                      B-frames; 147
#   mpeg1_raw.m1v      MPEG-1 with B-frames as a raw video stream (no container: FFmpeg's mpegvideo
#                      demuxer), 25 fps, 10 s; 250
#   mpeg2_raw.m2v      MPEG-2 with B-frames as a raw video stream, 25 fps, 6 s; 150
#   telecined.m2v      MPEG-2 with B-frames as a raw video stream, an interlaced sequence at 30000/1001
#                      whose every other frame (in coded order) is progressive with its first field
#                      repeated (tools/soft_telecine.pl): frames shown for 3 and 2 fields, 4 s made; 120
#   wide16400.mkv      FFV1 16400x16, 2 frames: wider than frames may be
#   anamorphic.mkv     H.264 coded 720x576 with 64:45 pixels (16:9), shown 1024x576: a white disk of
#                      radius 200 (shown) centred at (512, 308) on black under the code band, 25 fps; 25
#   anamorphic_rotated.mp4  anamorphic.mkv's stream with a 90-degree display rotation, shown 576x1024
#   interlaced.mkv     MPEG-2, interlaced (top field first): 320x120 fields of testsrc2 at 50 fps woven
#                      into 25 frames of 320x240, the code band drawn on the woven frames, 2 s; 50
#   colour_*.mkv       colour patches, see make_colour_clips below
#   hdr_*.mkv, sdr10_709.mkv  colour bars of an SDR master coded as HDR, see make_hdr_clips below
#   dv_*.mp4, dv_*.mkv  the HDR clips with a Dolby Vision configuration record, see make_dolby_vision_clips
#   spliced.mp4        two H.264 encodes with open GOPs joined (through MPEG-TS, then into MP4), 25 fps,
#                      75 frames each: the second is CAVLC where the first is CABAC, and its parameter
#                      sets come only with its first keyframe at 3 s, so a decode started at its later
#                      keyframes (recovery points) reads them with the first encode's and gives
#                      unflagged garbage; 150
#   short_last.mov     H.264 without B-frames in QuickTime (time scale 24000), 62 frames exactly 1/24 s
#                      apart whose last sample lasts one tick, so the average rate is 24.39; 62
#   short_1.mp4, short_2.mp4, short_4.mp4  H.264 with B-frames, 25 fps, clips of 1, 2 and 4 frames
#                      (shorter than a 3x3 grid); 1, 2, 4
#   flat_white.mp4, flat_yellow.mp4, flat_grey.mp4, flat_black.mp4  H.264, one flat colour (mid-grey:
#                      808080), 25 fps, 2 s; 50
set -euo pipefail
out=${1:?usage: make_fixtures.sh OUTPUT_FOLDER [ADD_DOLBY_VISION_RECORD]}
add_dolby_vision_record=${2:+$(realpath "$2")}
tools=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
cd "$out"

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

# The moving picture with the block code of the frame number on top.
coded() {  # coded WIDTH HEIGHT RATE SECONDS
  local w=$1 h=$2 r=$3 d=$4
  local bits="255*mod(floor(N/pow(2\\,15-floor(X*16/W)))\\,2)"
  echo "testsrc2=s=${w}x${h}:r=${r}:d=${d}[bg];color=c=black:s=${w}x40:r=${r}:d=${d},format=gray,geq=lum='${bits}'[code];[bg][code]overlay=0:0:shortest=1"
}

x264=(-c:v libx264 -preset veryfast -pix_fmt yuv420p)

ff -f lavfi -i "$(coded 320 240 25 8)" -f lavfi -i "sine=frequency=440:duration=8" \
  "${x264[@]}" -bf 3 -g 50 -c:a aac -shortest h264_bframes.mp4
ff -i h264_bframes.mp4 -map 0:a -map 0:v -c copy h264_bframes.mkv
ff -ss 0.3 -i h264_bframes.mp4 -t 1.6 -an -c copy short_cut.mp4
ff -ss 0.04 -i h264_bframes.mp4 -an -c copy one_cut.mp4
ff -f lavfi -i "$(coded 640 480 25 12)" "${x264[@]}" -bf 3 -g 50 -f matroska - > cueless.mkv
# The same streams with the video 0.5 s after the audio, and 0.5 s before it,
# and a remux into MPEG-TS, whose audio priming starts the file 23 ms before
# the video.
ff -itsoffset 0.5 -i h264_bframes.mp4 -i h264_bframes.mp4 -map 0:v -map 1:a -c copy delayed_video.mkv
ff -itsoffset 0.5 -i h264_bframes.mp4 -i h264_bframes.mp4 -map 0:v -map 1:a -c copy delayed_video.mp4
ff -i h264_bframes.mp4 -itsoffset 0.5 -i h264_bframes.mp4 -map 0:v -map 1:a -c copy video_first.mkv
ff -i h264_bframes.mp4 -c copy remuxed.ts
ff -i h264_bframes.mp4 -map 0:v -frames:v 150 -c:v mpeg4 -q:v 3 -s 240x180 reencoded.mkv
ff -f lavfi -i "$(coded 320 240 25 1)" "${x264[@]}" -bf 2 -g 12 h264_25frames.mp4
ff -ss 1.3 -i h264_bframes.mp4 -t 3 -map 0:v -c copy edit_list.mp4
ff -f lavfi -i "$(coded 320 240 25 6)" -c:v mpeg2video -q:v 4 -bf 2 -g 12 mpeg2.ts
ff -f lavfi -i "$(coded 320 240 25 6)" -c:v mpeg4 -q:v 4 -bf 2 -g 25 mpeg4_bframes.avi
ff -f lavfi -i "$(coded 320 240 25 3)" -c:v mjpeg -q:v 3 -pix_fmt yuvj420p mjpeg.avi
# libvpx makes hidden alt-ref frames only in two passes.
vp9=(-c:v libvpx-vp9 -deadline good -cpu-used 8 -b:v 300k -auto-alt-ref 1 -lag-in-frames 16 -g 50 -passlogfile vp9pass)
ff -f lavfi -i "$(coded 320 240 25 4)" "${vp9[@]}" -pass 1 -f webm /dev/null
ff -f lavfi -i "$(coded 320 240 25 4)" "${vp9[@]}" -pass 2 vp9.webm
rm -f vp9pass*
ff -f lavfi -i "$(coded 320 240 25 4)" -c:v libx265 -preset ultrafast -pix_fmt yuv420p10le \
  -x265-params "log-level=error:keyint=25:open-gop=1:bframes=3" hevc10.mkv
# The rotation tag only reaches the file's display matrix on a stream copy.
ff -f lavfi -i "$(coded 320 240 25 2),transpose=clock" "${x264[@]}" -bf 2 -g 25 coded_portrait.mp4
ff -i coded_portrait.mp4 -c copy -metadata:s:v:0 rotate=90 rotated.mp4
rm -f coded_portrait.mp4
ff -f lavfi -i "sine=frequency=440:duration=2" -c:a aac audio_only.m4a
ff -i audio_only.m4a -c copy audio_only.mkv
ff -i mjpeg.avi -c copy -vtag QQQQ -strict unofficial unknown_codec.avi

ff -f lavfi -i "$(coded 320 240 25 8)" "${x264[@]}" -bf 3 -g 50 full.ts
cut_at=$(ffprobe -v error -select_streams v:0 -show_entries packet=pos -of csv=p=0 full.ts | grep -v '^$' | sed -n 151p | tr -d ,)
head -c "$cut_at" full.ts > truncated.ts
rm -f full.ts

# testsrc2 rounds its width to even, so make 642 and crop one column.
ff -f lavfi -i "$(coded 642 480 25 0.4),format=yuv444p,crop=641:480:0:0" -c:v libx264 -preset veryfast -pix_fmt yuv444p -bf 2 odd641.mkv
ff -f lavfi -i "$(coded 320 240 30000/1001 3.003)" "${x264[@]}" -bf 2 -g 30 -frames:v 90 ntsc.mp4
ff -f lavfi -i "$(coded 320 240 24000/1001 4.004)" "${x264[@]}" -bf 2 -g 24 -frames:v 96 film.mp4
ff -f lavfi -i "$(coded 320 240 25/2 4)" "${x264[@]}" -bf 2 -g 25 -frames:v 50 half_rate.mp4
ff -f lavfi -i "$(coded 320 240 2/5 20)" "${x264[@]}" -bf 2 -g 4 -frames:v 8 slideshow.mp4
# One frame more is made and dropped by a stream copy, so that the last kept
# sample lasts up to the dropped one's start (80 ms), as the second rate has it.
ff -f lavfi -i "$(coded 320 240 25 4)" -vf "setpts='if(lt(N,50),N,2*N-50)'" -fps_mode passthrough \
  "${x264[@]}" -bf 0 -g 25 -frames:v 76 two_rate_made.mp4
ff -i two_rate_made.mp4 -c copy -frames:v 75 two_rate.mp4
rm -f two_rate_made.mp4
ff -ss 1.3 -i two_rate.mp4 -c copy two_rate_cut.mp4
ff -f lavfi -i "$(coded 320 240 25 6)" "${x264[@]}" -x264-params intra-refresh=1:keyint=30:bframes=0 \
  intra_refresh.mkv
ff -f lavfi -i "$(coded 320 240 25 6)" \
  -vf "setpts='if(lt(N,100),N*0.04,4+(N-100)*0.08)/TB'" -fps_mode passthrough \
  "${x264[@]}" -bf 2 -g 25 -frames:v 150 vfr.mkv
three_rate="settb=1/600,setpts='if(lt(N,30),N*60,if(lt(N,120),1800+(N-30)*20,3600+(N-120)*10))'"
ff -f lavfi -i "$(coded 320 240 10 30)" -vf "$three_rate" -fps_mode passthrough -enc_time_base 1/600 \
  "${x264[@]}" -bf 2 -g 30 -frames:v 300 three_rate.mkv
ff -f lavfi -i "$(coded 320 240 10 30)" -vf "$three_rate" -fps_mode passthrough -enc_time_base 1/600 \
  -c:v libvpx-vp9 -deadline good -cpu-used 8 -b:v 300k -g 30 -frames:v 300 three_rate.webm
ff -itsoffset 0.5 -i three_rate.mkv -i h264_bframes.mp4 -map 0:v -map 1:a -c copy three_rate_delayed.mkv

ff -f lavfi -i "$(coded 320 240 25 6)" "${x264[@]}" -bf 2 -x264-params keyint=25:open-gop=1 open_gop.mkv
ff -i open_gop.mkv -c copy open_gop.ts
# The MP4 sync-sample table names, in place of the second keyframe, a P-frame
# 9 or more frames before it: the container calls it a keyframe, but a decode
# started there has nothing to predict from.
make_lying_keyframes() {
  ff -f lavfi -i "$(coded 320 240 25 6)" -c:v mpeg4 -q:v 4 -bf 2 -g 50 -movflags +faststart lying_keyframes.mp4
  local frames packets key lying idr
  frames=$(ffprobe -v error -select_streams v:0 -show_entries frame=key_frame,pts,pict_type -of csv=p=0 \
    lying_keyframes.mp4 | grep -E '^[01],')
  packets=$(ffprobe -v error -select_streams v:0 -show_entries packet=pts -of csv=p=0 lying_keyframes.mp4)
  key=$(awk -F, 'NR > 1 && $1 == 1 { print NR; exit }' <<<"$frames")
  idr=$(awk -F, -v key="$key" 'NR == key { print $2 }' <<<"$frames")
  lying=$(awk -F, -v key="$key" 'NR < key - 8 && $3 == "P" { pts = $2 } END { print pts }' <<<"$frames")
  [ -n "$lying" ] && [ -n "$idr" ] || { echo "make_fixtures.sh: no P-frame to call a keyframe" >&2; exit 1; }
  # Sample numbers count the packets from 1, in decode order.
  FROM=$(awk -v pts="$idr" '$1 == pts { print NR; exit }' <<<"$packets") \
  TO=$(awk -v pts="$lying" '$1 == pts { print NR; exit }' <<<"$packets") perl -0777 -pi -e '
    my $table = index($_, "stss") + 8;
    my $count = unpack("N", substr($_, $table, 4));
    my $done = 0;
    for my $i (0 .. $count - 1) {
      my $at = $table + 4 + 4 * $i;
      if (unpack("N", substr($_, $at, 4)) == $ENV{FROM}) { substr($_, $at, 4) = pack("N", $ENV{TO}); $done = 1 }
    }
    die "make_fixtures.sh: sync sample $ENV{FROM} not found\n" unless $done;' lying_keyframes.mp4
}
make_lying_keyframes

ff -f lavfi -i "$(coded 320 240 25 6)" -c:v mpeg2video -q:v 4 -bf 2 -g 12 -packetsize 32768 program_stream.mpg

ff -f lavfi -i "$(coded 320 240 25 6),trim=end_frame=75" "${x264[@]}" -bf 2 -g 25 joined_1.ts
ff -f lavfi -i "$(coded 320 240 25 6),trim=start_frame=75,setpts=PTS-STARTPTS" "${x264[@]}" -bf 2 -g 25 joined_2.ts
cat joined_1.ts joined_2.ts > joined.ts
ff -i joined_2.ts -c copy -output_ts_offset 100 joined_2_later.ts
cat joined_1.ts joined_2_later.ts > leap.ts
rm -f joined_1.ts joined_2.ts joined_2_later.ts

ff -f lavfi -i "$(coded 320 240 25 6)" "${x264[@]}" -bf 2 -g 25 -keyint_min 25 -sc_threshold 0 -write_crc32 0 \
  steady_clock.mkv
FROM_MS=3000 perl "$tools/restart_matroska_clock.pl" < steady_clock.mkv > restarted.mkv
rm -f steady_clock.mkv
ff -f lavfi -i "$(coded 320 240 25 6)" -c:v mpeg4 -q:v 4 -bf 2 -g 300 -frames:v 147 -cluster_time_limit 1800 \
  -write_crc32 0 steady_clock.mkv
FROM_MS=1840 perl "$tools/restart_matroska_clock.pl" < steady_clock.mkv > midgop_restart.mkv
rm -f steady_clock.mkv
for restart in small_restart:2.24 early_restart:0.32; do
  ff -f lavfi -i "$(coded 320 240 25 6)" -c:v mpeg4 -q:v 4 -bf 2 -flags +cgop -sc_threshold 1000000000 -g 300 \
    -force_key_frames "${restart#*:}" -frames:v 147 -write_crc32 0 steady_clock.mkv
  FROM_MS=$(awk "BEGIN { print ${restart#*:} * 1000 }") perl "$tools/restart_matroska_clock.pl" < steady_clock.mkv \
    > "${restart%%:*}.mkv"
  rm -f steady_clock.mkv
done

ff -f lavfi -i "$(coded 320 240 25 10)" -c:v mpeg1video -q:v 4 -bf 2 -f mpeg1video mpeg1_raw.m1v
ff -f lavfi -i "$(coded 320 240 25 6)" -c:v mpeg2video -q:v 4 -bf 2 -f mpeg2video mpeg2_raw.m2v
ff -f lavfi -i "$(coded 320 240 30000/1001 4)" -c:v mpeg2video -q:v 4 -bf 2 -flags +ildct+ilme -top 1 \
  -f mpeg2video telecine_made.m2v
perl "$tools/soft_telecine.pl" < telecine_made.m2v > telecined.m2v
rm -f telecine_made.m2v

# Each part is cut out of the file as an Annex B stream whose parameter sets
# stand before its IDR frame only (the recovery points get none); the second
# part is moved to start right after the first.
make_spliced() {
  local open_gop=(-bf 2 -x264-params keyint=25:open-gop=1)
  ff -f lavfi -i "$(coded 320 240 25 6),trim=end_frame=75" "${x264[@]}" "${open_gop[@]}" spliced_1.mp4
  ff -f lavfi -i "$(coded 320 240 25 6),trim=start_frame=75,setpts=PTS-STARTPTS" "${x264[@]}" -coder 0 \
    "${open_gop[@]}" spliced_2.mp4
  ff -i spliced_1.mp4 -c copy spliced_1.ts
  ff -i spliced_2.mp4 -c copy -output_ts_offset 3.08 spliced_2.ts
  cat spliced_1.ts spliced_2.ts > spliced.ts
  ff -i spliced.ts -c copy spliced.mp4
  rm -f spliced_1.mp4 spliced_2.mp4 spliced_1.ts spliced_2.ts spliced.ts
}
make_spliced

# One frame more is made and dropped by a stream copy, as for two_rate.mp4.
ff -f lavfi -i "$(coded 320 240 24 3),settb=1/24000,setpts='if(lt(N,62),N*1000,61072)'" -fps_mode passthrough \
  "${x264[@]}" -bf 0 -g 24 -frames:v 63 -video_track_timescale 24000 short_last_made.mov
ff -i short_last_made.mov -c copy -frames:v 62 short_last.mov
rm -f short_last_made.mov

for n in 1 2 4; do
  ff -f lavfi -i "$(coded 320 240 25 1)" "${x264[@]}" -bf 2 -frames:v "$n" "short_$n.mp4"
done

ff -f lavfi -i "color=c=gray:s=16400x16:r=25:d=0.08" -c:v ffv1 wide16400.mkv

# Without +ildct+ilme the encoder codes the woven frames as progressive ones.
ff -f lavfi -i "testsrc2=s=320x120:r=50:d=2,tinterlace=mode=merge,setsar=1[bg];color=c=black:s=320x40:r=25:d=2,format=gray,\
geq=lum='255*mod(floor(N/pow(2\\,15-floor(X*16/W)))\\,2)'[code];[bg][code]overlay=0:0:shortest=1" \
  -c:v mpeg2video -q:v 2 -bf 2 -g 12 -flags +ildct+ilme -top 1 interlaced.mkv

# The disk is drawn at the shown size and squeezed to the coded width.
disk="color=c=black:s=1024x576:r=25:d=1,format=gray,geq=lum='if(lt(hypot(X-512\\,Y-308)\\,200)\\,255\\,0)'[disk];"
disk+="color=c=black:s=1024x40:r=25:d=1,format=gray,geq=lum='255*mod(floor(N/pow(2\\,15-floor(X*16/W)))\\,2)'[code];"
disk+="[disk][code]overlay=0:0:shortest=1,scale=720:576,setsar=64/45"
ff -f lavfi -i "$disk" "${x264[@]}" -bf 2 -g 12 anamorphic.mkv
ff -i anamorphic.mkv -c copy -metadata:s:v:0 rotate=90 anamorphic_rotated.mp4

# Colour patches: eight 64x64 squares of known RGB (left to right, top row
# first): C81E28 28B43C 1E32C8 808080 F0F0F0 101010 E6C832 8C3CA0, each clip
# coded losslessly so that only the colour conversion is measured.
make_colour_clips() {
  local patches="" i=0 c
  for c in C81E28 28B43C 1E32C8 808080 F0F0F0 101010 E6C832 8C3CA0; do
    patches+="color=c=0x${c}:s=64x64:r=25:d=0.2[p$i];"
    i=$((i + 1))
  done
  local grid="${patches}[p0][p1][p2][p3]hstack=4[top];[p4][p5][p6][p7]hstack=4[bottom];[top][bottom]vstack"
  #   colour_601.mkv   BT.601 limited range, untagged (the size rule picks 601)
  ff -f lavfi -i "$grid" -vf "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p" \
    -c:v libx264 -qp 0 colour_601.mkv
  #   colour_709.mkv   BT.709 limited range, tagged
  ff -f lavfi -i "$grid" -vf "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p" \
    -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv -c:v libx264 -qp 0 colour_709.mkv
  #   colour_full.mkv  BT.601 full range, tagged (yuv420p with range pc)
  ff -f lavfi -i "$grid" -vf "scale=out_color_matrix=bt601:out_range=pc,format=yuv420p" \
    -colorspace smpte170m -color_range pc -c:v libx264 -qp 0 colour_full.mkv
  #   colour_10bit.mkv BT.2020 limited range, 10 bits (yuv420p10le), tagged
  ff -f lavfi -i "$grid" -vf "scale=out_color_matrix=bt2020:out_range=tv,format=yuv420p10le" \
    -colorspace bt2020nc -color_primaries bt2020 -color_trc bt709 -color_range tv -c:v ffv1 colour_10bit.mkv
}
make_colour_clips

# HDR: colour bars of an SDR master coded at the broadcast reference level
# (ITU-R BT.2408: SDR white at 203 cd/m2), 320x120 in three rows of eight
# 40x40 bars: 75 % white yellow cyan green magenta red blue black; 100 % white
# yellow cyan green magenta red blue, then 50 % grey (808080); and highlights
# above reference white that no SDR master holds: white at 2x and 4x
# reference white in linear light, red, green and blue at 3x, yellow, cyan
# and magenta at 2x. Coded losslessly as 10-bit HEVC in BT.2020.
make_hdr_clips() {
  local linear="format=gbrpf32le,zscale=tin=bt709:pin=bt709:min=gbr:rin=full:t=linear:p=bt709:m=gbr:r=full:npl=203"
  scaled() {  # scaled F1,F2,...: linear light times each factor in turn (a mixer takes up to 2)
    local f out=""
    for f in ${1//,/ }; do out+=",colorchannelmixer=rr=$f:gg=$f:bb=$f"; done
    echo "$out"
  }
  local bars="" i=0 c bar
  for c in BFBFBF BFBF00 00BFBF 00BF00 BF00BF BF0000 0000BF 000000 FFFFFF FFFF00 00FFFF 00FF00 FF00FF FF0000 0000FF 808080; do
    bars+="color=c=0x${c}:s=40x40:r=25:d=0.2,format=gbrp,${linear}[b$i];"
    i=$((i + 1))
  done
  for bar in FFFFFF:2 FFFFFF:2,2 FF0000:2,1.5 00FF00:2,1.5 0000FF:2,1.5 FFFF00:2 00FFFF:2 FF00FF:2; do
    bars+="color=c=0x${bar%:*}:s=40x40:r=25:d=0.2,format=gbrp,${linear}$(scaled "${bar#*:}")[b$i];"
    i=$((i + 1))
  done
  bars+="[b0][b1][b2][b3][b4][b5][b6][b7]hstack=8[r1];[b8][b9][b10][b11][b12][b13][b14][b15]hstack=8[r2];"
  bars+="[b16][b17][b18][b19][b20][b21][b22][b23]hstack=8[r3];[r1][r2][r3]vstack=3,"
  bars+="zscale=tin=linear:pin=bt709:min=gbr:rin=full:npl=203"
  hevc() {  # hevc TRANSFER PRIMARIES MATRIX RANGE(limited|full) OUTPUT [X265_PARAMETERS]
    local tag=tv
    [ "$4" = full ] && tag=pc
    ff -f lavfi -i "${bars}:t=$1:p=$2:m=$3:r=$4,format=yuv420p10le" -c:v libx265 -preset ultrafast \
      -x265-params "log-level=error:lossless=1:colorprim=$2:transfer=$1:colormatrix=$3:range=$4${6:-}" \
      -colorspace "$3" -color_primaries "$2" -color_trc "$1" -color_range "$tag" "$5"
  }
  #   hdr_pq.mkv     PQ (HDR10), BT.2020, limited range; mastered on a 1000 cd/m2 display
  hevc smpte2084 bt2020 bt2020nc limited hdr_pq.mkv \
    ":master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50):max-cll=1000,400"
  #   hdr_hlg.mkv    HLG, BT.2020, full range
  hevc arib-std-b67 bt2020 bt2020nc full hdr_hlg.mkv
  #   sdr10_709.mkv  the master in plain SDR BT.709 at the same bit depth (the highlights clip
  #                  to white): not to be tone-mapped
  hevc bt709 bt709 bt709 limited sdr10_709.mkv
}
make_hdr_clips

# Dolby Vision: the HDR clips' streams with a configuration record added by
# the tool given as the second argument (tests/video/add_dolby_vision_record.cpp);
# without it these are not made. The pictures stay as they were.
#   dv_profile5.mp4, dv_profile5.mkv  hdr_pq.mkv's stream as profile 5, whose base layer no
#                      plain HEVC decoding shows right
#   dv_profile84.mp4   hdr_hlg.mkv's stream as profile 8.4, an HLG base layer
make_dolby_vision_clips() {
  [ -n "$add_dolby_vision_record" ] || return 0
  ff -i hdr_pq.mkv -c copy dv_pq_source.mp4  # an MP4 source gives every packet its decoding time
  ff -i hdr_hlg.mkv -c copy dv_hlg_source.mp4
  "$add_dolby_vision_record" dv_pq_source.mp4 dv_profile5.mp4 5 0
  "$add_dolby_vision_record" dv_pq_source.mp4 dv_profile5.mkv 5 0
  "$add_dolby_vision_record" dv_hlg_source.mp4 dv_profile84.mp4 8 4
  rm -f dv_pq_source.mp4 dv_hlg_source.mp4
}
make_dolby_vision_clips

for colour in white yellow grey:0x808080 black; do
  ff -f lavfi -i "color=c=${colour#*:}:s=320x240:r=25:d=2" "${x264[@]}" "flat_${colour%:*}.mp4"
done

# Blank and not: what a cell should not show and what it may.
#   blank_kinds.mkv  H.264, 25 fps, six seconds of one kind each (say frame 25 k + 12, but the first
#                    second's frame 22): the black end of a fade with grain, a one-colour card, white
#                    credits on black, colour bars, a dark scene with detail, a white flash; 150
#   black_slots.mp4  coded frames, H.264 with B-frames, a keyframe every 50, 25 fps, 10 s, black from
#                    frame 0 to 40, 90 to 110, 140 to 160 and 170 to 230 (no code there either); 250
make_blank_clips() {
  local font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf each="s=320x240:r=25:d=1"
  local credits="drawtext=fontfile=$font:fontcolor=white:x=(w-tw)/2"
  ff -f lavfi -i "testsrc2=$each,fade=t=out:st=0:d=0.4,noise=alls=8:allf=t[a];
color=c=0x2a5db0:$each,noise=alls=5:allf=t[b];
color=c=black:$each,${credits}:text='Directed by':fontsize=12:y=90,${credits}:text='A. N. Other':fontsize=16:y=110[c];
smptebars=$each[d];
testsrc2=$each,lutyuv=y=16+(val-16)*0.18:u=128+(val-128)*0.3:v=128+(val-128)*0.3,noise=alls=4:allf=t[e];
color=c=white:$each,noise=alls=4:allf=t[f];
[a][b][c][d][e][f]concat=n=6" "${x264[@]}" -g 25 blank_kinds.mkv
  local black="between(n,0,40)+between(n,90,110)+between(n,140,160)+between(n,170,230)"
  ff -f lavfi -i "$(coded 320 240 25 10),drawbox=x=0:y=0:w=iw:h=ih:color=black:t=fill:enable='${black}'" \
    "${x264[@]}" -bf 3 -g 50 black_slots.mp4
}
make_blank_clips

# Shots of very uneven lengths, joined by hard cuts.
#   shots.mp4  coded frames, H.264 with B-frames, a keyframe every 50, 25 fps: eight shots of one
#              grainy colour each, of 13, 500, 25, 150, 20, 300, 50 and 100 frames (0.52 s to 20 s),
#              so the cuts fall at frames 13, 513, 538, 688, 708, 1008 and 1058; 1158
make_shot_clip() {
  local frames=(13 500 25 150 20 300 50 100)
  local colours=(0x2030a0 0xe0d040 0x20a030 0xf070b0 0x303030 0xf0f0f0 0x7020c0 0xe08020)
  local graph="" labels="" total=0 i
  for i in "${!frames[@]}"; do
    graph+="color=c=${colours[$i]}:s=320x240:r=25,trim=end_frame=${frames[$i]},noise=alls=6:allf=t[s$i];"
    labels+="[s$i]"
    total=$((total + frames[i]))
  done
  local bits="255*mod(floor(N/pow(2\\,15-floor(X*16/W)))\\,2)"
  graph+="${labels}concat=n=${#frames[@]}[bg];color=c=black:s=320x40:r=25:d=$((total * 40))ms,format=gray,"
  graph+="geq=lum='${bits}'[code];[bg][code]overlay=0:0:shortest=1"
  ff -f lavfi -i "$graph" "${x264[@]}" -bf 3 -g 50 shots.mp4
}
make_shot_clip
