#pragma once
// Raw MPEG-1 and MPEG-2 video with no container around it (FFmpeg's
// "mpegvideo" demuxer, whatever the file is called: ".mpg" is normally a
// program stream with real timestamps). Such a stream carries no
// presentation times: the demuxer makes up decode times from the rate while
// it reads, a frame late after B-frames, its duration is a guess from the bit
// rate, and it seeks only over what it has read. So the whole file is read
// once through the parser (no decoding): every picture's type, field
// structure and repeated fields (soft telecine, whose frames last two or
// three fields) give the frames in presentation order, each with its time
// and the byte position of its packet, and the I-frames' positions to seek to.
#include <memory>

#include "video/core/media_file.h"
#include "video/core/stream_timeline.h"

struct AVFormatContext;

namespace stillreel {

// True for the demuxer of raw MPEG-1/2 video.
bool IsElementaryMpegVideo(const AVFormatContext* format);

// The stamped timeline of the stream (times in its time base from 0); null
// when the file shows no picture.
std::shared_ptr<const StreamTimeline> ScanElementaryStream(const std::shared_ptr<const MediaFile>& file,
                                                           int streamIndex);

}  // namespace stillreel
