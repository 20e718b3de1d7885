#pragma once
// The first frame's presentation time from the container, decoding nothing:
// the time of the stream's first packet, when that packet is a keyframe with
// a time of its own, flagged neither corrupt nor to be discarded, and no
// packet after it holds a frame shown before it. Read on until a packet's
// decode time passes the keyframe's: decode times rise and no frame is shown
// before it is decoded, so no later packet can come before it.
//
// Anything else (frames an edit list drops before its start, leading
// pictures that lean on a GOP before the file's first, an MPEG-TS capture
// that starts before a keyframe, packets without times) is left to a decode.
#include <cstdint>
#include <optional>

#include "video/core/video_decoder.h"

namespace stillreel {

// Needs a decoder whose container was just opened and probed, and not its
// codec; the packets looked at wait for the decoder (VideoDecoder::PacketAhead),
// so it still decodes from the top.
std::optional<int64_t> FirstFrameFromPackets(VideoDecoder& decoder);

}  // namespace stillreel
