#include "video/core/keyframe_probe.h"

#include "video/core/stream_extent.h"
#include "video/core/video_decoder.h"

namespace stillreel {
namespace {

constexpr AVRational kMicroseconds{1, 1000000};
// A keyframe further on than this many packets after the seek is no
// keyframe "there"; the caller then takes its exact frame.
constexpr int kPacketsLookedAt = 600;

// The duration the container states, in microseconds; 0 when it states none.
int64_t StatedDuration(const AVFormatContext& format, const AVStream& stream) {
  if (format.duration != AV_NOPTS_VALUE && format.duration > 0) return format.duration;
  if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
    return av_rescale_q(stream.duration, stream.time_base, kMicroseconds);
  return 0;
}

}  // namespace

std::optional<int64_t> KeyframeTimeWithin(const std::string& path, double fromShare, double beforeShare) {
  VideoDecoder decoder;
  if (!decoder.Open(path) || !decoder.SelectFirstVideoStream() || !decoder.OpenCodec(1)) return std::nullopt;
  const std::optional<int64_t> first = MeasureFirstFrame(decoder);
  if (!first) return std::nullopt;
  AVFormatContext* format = decoder.Format();
  const AVStream& stream = *decoder.Stream();
  const auto duration = static_cast<double>(StatedDuration(*format, stream));
  const auto from = static_cast<int64_t>(duration * fromShare), before = static_cast<int64_t>(duration * beforeShare);
  if (before <= from) return std::nullopt;
  const int64_t target = *first + av_rescale_q(from, kMicroseconds, stream.time_base);
  if (avformat_seek_file(format, stream.index, target, target, INT64_MAX, 0) < 0) return std::nullopt;
  PacketPtr packet = MakePacket();
  for (int read = 0; read < kPacketsLookedAt && av_read_frame(format, packet.get()) >= 0; ++read) {
    const bool key = packet->stream_index == stream.index && (packet->flags & AV_PKT_FLAG_KEY) != 0 &&
                     packet->pts != AV_NOPTS_VALUE;
    const int64_t pts = packet->pts;
    av_packet_unref(packet.get());
    if (!key) continue;
    const int64_t time = av_rescale_q(pts - *first, stream.time_base, kMicroseconds);
    if (time < from) continue;  // a seek may land before the target
    if (time >= before) return std::nullopt;
    return time;
  }
  return std::nullopt;
}

}  // namespace stillreel
