#include "video/core/stream_extent.h"

#include <algorithm>

namespace stillreel {
namespace {

constexpr int64_t kFirstTailSeconds = 2;
constexpr int kMaxTailRetries = 8;

std::optional<int64_t> StartTime(const VideoDecoder& decoder) {
  const AVStream& stream = *decoder.Stream();
  if (stream.start_time != AV_NOPTS_VALUE) return stream.start_time;
  return std::nullopt;
}

std::optional<int64_t> ReportedEnd(const VideoDecoder& decoder) {
  const AVStream& stream = *decoder.Stream();
  int64_t start = StartTime(decoder).value_or(0);
  if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) return start + stream.duration;
  const AVFormatContext& format = *decoder.Format();
  if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
    return start + av_rescale_q(format.duration, AV_TIME_BASE_Q, stream.time_base);
  return std::nullopt;
}

enum class Start { AfterSeek, FromTop };

// The frame of the latest presentation time among the frames from here to the
// end. After a seek, a first frame that is no entry point to the decoder
// proves nothing (what follows it may be garbage with made-up times, or never
// come out), and neither does a decode that logged damage (frames that lean on
// parameter sets from before the seek may not come out at all): the caller
// steps further back.
std::optional<LastFrame> LatestFrameToEnd(VideoDecoder& decoder, Start start) {
  const int64_t damageBefore = decoder.DamageCount();
  FramePtr frame = MakeFrame();
  std::optional<LastFrame> latest;
  int64_t pts = 0;
  for (bool first = true; decoder.Next(*frame, pts) == DecodeStatus::Frame; first = false) {
    if (first && start == Start::AfterSeek && !IsEntryPoint(*frame)) return std::nullopt;
    if (pts != AV_NOPTS_VALUE && (!latest || pts >= latest->pts)) latest = LastFrame{pts, frame->pkt_duration};
    av_frame_unref(frame.get());
  }
  if (start == Start::AfterSeek && decoder.DamageCount() != damageBefore) return std::nullopt;
  return latest;
}

std::optional<LastFrame> LastFrameTime(VideoDecoder& decoder, int64_t firstPts) {
  std::optional<int64_t> end = ReportedEnd(decoder);
  if (end) {
    int64_t step = av_rescale_q(kFirstTailSeconds, AVRational{1, 1}, decoder.Stream()->time_base);
    int64_t seekTo = *end - step;
    for (int attempt = 0; attempt < kMaxTailRetries && seekTo > firstPts; ++attempt) {
      if (!decoder.SeekBefore(seekTo)) break;
      if (std::optional<LastFrame> latest = LatestFrameToEnd(decoder, Start::AfterSeek)) return latest;
      seekTo -= step;
      step *= 2;
    }
  }
  if (!decoder.Rewind()) return std::nullopt;
  return LatestFrameToEnd(decoder, Start::FromTop);
}

}  // namespace

std::optional<int64_t> ReportedStreamEnd(const VideoDecoder& decoder) { return ReportedEnd(decoder); }

std::optional<int64_t> MeasureFirstFrame(VideoDecoder& decoder) {
  FramePtr frame = MakeFrame();
  int64_t pts = 0;
  if (decoder.Next(*frame, pts) != DecodeStatus::Frame) return std::nullopt;
  return pts;
}

std::optional<LastFrame> MeasureLastFrame(VideoDecoder& decoder, int64_t firstPts) {
  std::optional<LastFrame> last = LastFrameTime(decoder, firstPts);
  if (!last) return std::nullopt;
  last->pts = std::max(last->pts, firstPts);
  last->duration = std::max<int64_t>(last->duration, 0);
  return last;
}


StreamExtent EstimateStreamExtent(const VideoDecoder& decoder) {
  StreamExtent extent;
  extent.firstPts = StartTime(decoder).value_or(0);
  extent.lastPts = std::max(extent.firstPts, ReportedEnd(decoder).value_or(extent.firstPts));
  return extent;
}

}  // namespace stillreel
