#include "video/core/first_frame_time.h"

namespace stillreel {
namespace {

// Beyond this many packets without a decode time past the keyframe's, the
// look gives up and the first frame is decoded.
constexpr size_t kMaxPacketsAhead = 64;

bool HasOwnTime(const AVPacket& packet) {
  return packet.pts != AV_NOPTS_VALUE && (packet.flags & (AV_PKT_FLAG_CORRUPT | AV_PKT_FLAG_DISCARD)) == 0;
}

}  // namespace

std::optional<int64_t> FirstFrameFromPackets(VideoDecoder& decoder) {
  if (!decoder.Format() || !decoder.Stream() || decoder.Timeline()) return std::nullopt;
  const AVPacket* key = decoder.PacketAhead(0);
  if (!key || (key->flags & AV_PKT_FLAG_KEY) == 0 || !HasOwnTime(*key)) return std::nullopt;
  const int64_t first = key->pts;
  for (size_t i = 1; i < kMaxPacketsAhead; ++i) {
    const AVPacket* packet = decoder.PacketAhead(i);
    if (!packet) return decoder.EndAhead() == AVERROR_EOF ? std::optional<int64_t>(first) : std::nullopt;
    if (!HasOwnTime(*packet) || packet->pts <= first) return std::nullopt;
    if (packet->dts != AV_NOPTS_VALUE && packet->dts > first) return first;
  }
  return std::nullopt;
}

}  // namespace stillreel
