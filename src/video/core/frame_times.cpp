#include "video/core/frame_times.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "video/core/media_input.h"

namespace stillreel {
namespace {

__extension__ typedef __int128 Wide;

// The cheap look reads this many packets after each of this many points
// spread over the file's duration.
constexpr int kLookPoints = 8;
constexpr size_t kLookPackets = 24;
// The latest times of a look may have frames shown between them that come
// later in decode order (B-frames): they are left out.
constexpr size_t kLookReorderSlack = 6;
// A packet stamped this long before the latest one is no reordered frame.
constexpr int64_t kRestartSeconds = 2;

bool IsMatroska(const AVFormatContext& format) { return std::strncmp(format.iformat->name, "matroska", 8) == 0; }

// The index holds every frame (MP4's sample table): its times show the spacing.
std::optional<std::vector<int64_t>> IndexedTimes(AVStream& stream) {
  const int entries = avformat_index_get_entries_count(&stream);
  if (entries < 2 || stream.nb_frames != entries) return std::nullopt;
  std::vector<int64_t> times;
  times.reserve(static_cast<size_t>(entries));
  for (int i = 0; i < entries; ++i) times.push_back(avformat_index_get_entry(&stream, i)->timestamp);
  std::sort(times.begin(), times.end());
  return times;
}

// The times of the packets after the keyframe at or before time, their
// latest few left out; empty when the seek fails.
std::vector<int64_t> LookAt(AVFormatContext& format, const AVStream& stream, int64_t time, AVPacket& packet) {
  std::vector<int64_t> times;
  if (av_seek_frame(&format, stream.index, time, AVSEEK_FLAG_BACKWARD) < 0) return times;
  while (times.size() < kLookPackets && av_read_frame(&format, &packet) >= 0) {
    if (packet.stream_index == stream.index && packet.pts != AV_NOPTS_VALUE) times.push_back(packet.pts);
    av_packet_unref(&packet);
  }
  std::sort(times.begin(), times.end());
  times.resize(times.size() > kLookReorderSlack ? times.size() - kLookReorderSlack : 0);
  return times;
}

int64_t StreamDuration(const AVFormatContext& format, const AVStream& stream) {
  if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) return stream.duration;
  if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
    return av_rescale_q(format.duration, AV_TIME_BASE_Q, stream.time_base);
  return 0;
}

bool MatroskaSpacingMayVary(AVFormatContext& format, AVStream& stream, AVRational frameRate) {
  const int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
  const int64_t duration = StreamDuration(format, stream);
  PacketPtr packet = MakePacket();
  for (int i = 0; i < kLookPoints; ++i) {
    const std::vector<int64_t> times = LookAt(format, stream, start + duration * i / kLookPoints, *packet);
    if (times.size() >= 2 && !EvenlySpaced(times, stream.time_base, frameRate)) return true;
    if (duration <= 0) break;
  }
  return false;
}

}  // namespace

int64_t FrameTimes::TimeOf(int64_t k) const {
  return times_[static_cast<size_t>(std::clamp<int64_t>(k, 0, Count() - 1))];
}

int64_t FrameTimes::IndexShownAt(int64_t pts) const {
  const auto after = std::upper_bound(times_.begin(), times_.end(), pts);
  if (after == times_.begin()) return 0;
  return std::lower_bound(times_.begin(), after, *std::prev(after)) - times_.begin();
}

int64_t FrameTimes::LastInstantOf(int64_t k) const {
  if (k < 0) return times_.front() - 1;
  const auto later = std::upper_bound(times_.begin(), times_.end(), TimeOf(k));
  if (later == times_.end()) return std::max(end_ - 1, times_.back());
  return *later - 1;
}

// In units of 1 / (unit.den * tb.num * tb.den) s: the instant is
// first * unit.den * tb.num + ticks * unit.num * tb.den, a frame time t is
// t * unit.den * tb.num.
int64_t FrameTimes::Nearest(int64_t sinceFirstTicks, AVRational unit, AVRational timeBase) const {
  if (unit.den <= 0 || timeBase.num <= 0 || timeBase.den <= 0) return 0;
  const Wide perTick = Wide{unit.den} * timeBase.num;
  const Wide at = Wide{times_.front()} * perTick + Wide{sinceFirstTicks} * unit.num * timeBase.den;
  Wide floorTicks = at / perTick;
  if (at % perTick != 0 && at < 0) --floorTicks;
  const int64_t before = IndexShownAt(static_cast<int64_t>(std::clamp<Wide>(floorTicks, INT64_MIN, INT64_MAX)));
  const auto later = std::upper_bound(times_.begin(), times_.end(), TimeOf(before));
  if (later == times_.end() || at <= Wide{TimeOf(before)} * perTick) return before;
  return Wide{*later} * perTick - at < at - Wide{TimeOf(before)} * perTick ? later - times_.begin() : before;
}

// |step - interval| <= 1 tick, with interval = tb.den * fps.den / (tb.num * fps.num),
// cross-multiplied.
bool EvenlySpaced(const std::vector<int64_t>& ascending, AVRational timeBase, AVRational frameRate) {
  if (timeBase.num <= 0 || timeBase.den <= 0 || frameRate.num <= 0 || frameRate.den <= 0) return false;
  const Wide perTick = Wide{timeBase.num} * frameRate.num;
  const Wide interval = Wide{timeBase.den} * frameRate.den;
  for (size_t i = 1; i < ascending.size(); ++i) {
    const Wide step = (Wide{ascending[i]} - ascending[i - 1]) * perTick;
    if (step - interval > perTick || interval - step > perTick) return false;
  }
  return true;
}

bool SpacingMayVary(AVFormatContext& format, AVStream& stream, AVRational frameRate) {
  if (std::optional<std::vector<int64_t>> indexed = IndexedTimes(stream))
    return !EvenlySpaced(*indexed, stream.time_base, frameRate);
  if (IsMatroska(format)) return MatroskaSpacingMayVary(format, stream, frameRate);
  return false;
}

std::shared_ptr<const FrameTimes> ScanFrameTimes(const std::shared_ptr<const MediaFile>& file, int streamIndex,
                                                 AVRational frameRate, int64_t firstPts) {
  FormatContextPtr format = OpenOneStream(file, streamIndex);
  if (!format) return nullptr;
  const AVStream& stream = *format->streams[streamIndex];
  std::vector<int64_t> times;
  int64_t latest = AV_NOPTS_VALUE, latestDuration = 0;
  const int64_t restartLimit = av_rescale_q(kRestartSeconds, AVRational{1, 1}, stream.time_base);
  PacketPtr packet = MakePacket();
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    const bool ours = packet->stream_index == streamIndex;
    const int64_t pts = packet->pts, duration = packet->duration;
    const bool discarded = (packet->flags & AV_PKT_FLAG_DISCARD) != 0;
    av_packet_unref(packet.get());
    // Frames the decoder drops (before an edit list's start, or shown before
    // the first frame a decode gives) are none of the video's.
    if (!ours || discarded || (pts != AV_NOPTS_VALUE && pts < firstPts)) continue;
    if (pts == AV_NOPTS_VALUE) return nullptr;
    // Time that runs back further than reordering takes it is a restarted
    // clock, which this list cannot order (see stream_timeline.h).
    if (latest != AV_NOPTS_VALUE && pts < latest - restartLimit) return nullptr;
    times.push_back(pts);
    if (latest == AV_NOPTS_VALUE || pts >= latest) {
      latest = pts;
      latestDuration = duration;
    }
  }
  std::sort(times.begin(), times.end());
  if (times.size() < 2 || EvenlySpaced(times, stream.time_base, frameRate)) return nullptr;
  // A last frame that states no duration lasts as long as the step before it.
  const int64_t lastStep = times.back() - times[times.size() - 2];
  const int64_t end = times.back() + (latestDuration > 0 ? latestDuration : lastStep);
  return std::make_shared<const FrameTimes>(std::move(times), end);
}

}  // namespace stillreel
