#pragma once
// The last frame of a stream from the packets of the file's end, decoding
// nothing: after a keyframe, the frame of the greatest presentation time,
// whatever order the frames are coded in, with its packet's duration. Frames
// coded before a keyframe are shown before it, so the packets from any
// keyframe to the end hold the last frame.
//
// The packets are believed only when every one from the keyframe on was read
// (the file ended, no read failed), carries a presentation time, repeats no
// other's and is flagged neither corrupt nor to be discarded (an MP4 edit
// list's cut frames reach us only as that flag); otherwise nothing is given
// and the caller decodes the end of the file, as a decode shows it.
#include <cstdint>
#include <optional>

#include "video/core/stream_extent.h"
#include "video/core/video_decoder.h"

namespace stillreel {

// Needs a decoder on a stream of no timeline of its own (stream_timeline.h);
// moves its position, and does not need its codec.
std::optional<LastFrame> LastFrameFromPackets(VideoDecoder& decoder, int64_t firstPts);

}  // namespace stillreel
