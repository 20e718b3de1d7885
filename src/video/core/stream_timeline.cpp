#include "video/core/stream_timeline.h"

#include <algorithm>
#include <cstring>

#include "video/core/matroska_layout.h"
#include "video/core/media_input.h"

namespace stillreel {
namespace {

// The probe reads the first packet after this many byte positions spread
// over the file.
constexpr int kProbePoints = 8;
// A forward step of at least this many seconds (and frame intervals) between
// packets counts as a jump in a format whose timestamps may restart.
constexpr int64_t kForwardJumpSeconds = 1;
constexpr int64_t kForwardJumpIntervals = 4;
// Between probe points, a step of time this many times the typical one (and
// a second more) is suspect.
constexpr int64_t kSuspectStepFactor = 4;
// Files up to this size are read whole for their timeline.
constexpr int64_t kReadWholeBytes = int64_t{8} << 20;
// A packet shown this many frame intervals (beyond the reorder depth) before
// the latest so far is a jump back, not B-frame reordering.
constexpr int kReorderSlackIntervals = 2;

int64_t DecodeTime(const AVPacket& packet) { return packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts; }

bool ForwardJumpsCount(const AVFormatContext& format) {
  return (format.iformat->flags & AVFMT_TS_DISCONT) != 0;
}

int64_t ForwardJumpLimit(AVRational timeBase, int64_t frameInterval) {
  return std::max(av_rescale_q(kForwardJumpSeconds, AVRational{1, 1}, timeBase), kForwardJumpIntervals * frameInterval);
}

// The decode time of the first packet of the stream at or after a byte position.
std::optional<int64_t> DecodeTimeAt(AVFormatContext& format, int streamIndex, int64_t pos, AVPacket& packet) {
  if (av_seek_frame(&format, streamIndex, pos, AVSEEK_FLAG_BYTE) < 0) return std::nullopt;
  while (av_read_frame(&format, &packet) >= 0) {
    const bool ours = packet.stream_index == streamIndex;
    const int64_t time = DecodeTime(packet);
    av_packet_unref(&packet);
    if (ours && time != AV_NOPTS_VALUE) return time;
  }
  return std::nullopt;
}

bool IsMatroska(const AVFormatContext& format) { return std::strncmp(format.iformat->name, "matroska", 8) == 0; }

// The packets after a jump, in decode order, until the offset is settled:
// the earliest of them (a B-frame shown before the packet that came first)
// is shown one frame interval after the latest frame before the jump.
constexpr size_t kSettlePackets = 2;

class JoinedTimes {
 public:
  JoinedTimes(int64_t interval, size_t settlePackets) : interval_(interval), settlePackets_(settlePackets) {}

  void JumpAt(int64_t pos) {
    Settle();
    jumpPos_ = pos;
    settling_ = true;
  }
  void Add(int64_t raw, bool key, int64_t seekPos) {
    if (!settling_) return Place(raw, key, seekPos);
    waiting_.push_back({raw, key, seekPos});
    if (waiting_.size() >= settlePackets_) Settle();
  }
  void Settle() {
    if (!settling_) return;
    settling_ = false;
    int64_t earliest = waiting_.empty() ? 0 : waiting_.front().raw;
    for (const Waiting& packet : waiting_) earliest = std::min(earliest, packet.raw);
    offset_ = lastTime_ + interval_ - earliest;
    jumps_.push_back({jumpPos_, offset_});
    for (const Waiting& packet : waiting_) Place(packet.raw, packet.key, packet.seekPos);
    waiting_.clear();
  }
  std::vector<StreamTimeline::Jump> TakeJumps() { return std::move(jumps_); }
  std::vector<StreamTimeline::Keyframe> TakeKeyframes() { return std::move(keyframes_); }
  int64_t LastTime() const { return lastTime_; }

 private:
  struct Waiting {
    int64_t raw;
    bool key;
    int64_t seekPos;
  };
  void Place(int64_t raw, bool key, int64_t seekPos) {
    const int64_t time = raw + offset_;
    lastTime_ = lastTime_ == AV_NOPTS_VALUE ? time : std::max(lastTime_, time);
    if (key) keyframes_.push_back({time, seekPos});
  }

  int64_t interval_;
  size_t settlePackets_;
  bool settling_ = false;
  int64_t jumpPos_ = 0;
  int64_t offset_ = 0;
  int64_t lastTime_ = AV_NOPTS_VALUE;
  std::vector<Waiting> waiting_;
  std::vector<StreamTimeline::Jump> jumps_;
  std::vector<StreamTimeline::Keyframe> keyframes_;
};

}  // namespace

int64_t StreamTimeline::OffsetAt(int64_t pos) const {
  auto after = std::upper_bound(jumps_.begin(), jumps_.end(), pos,
                                [](int64_t at, const Jump& jump) { return at < jump.fromPos; });
  return after == jumps_.begin() ? 0 : std::prev(after)->offset;
}

void StreamTimeline::Restamp(AVPacket& packet) const {
  const auto at = std::lower_bound(stamps_.begin(), stamps_.end(), packet.pos,
                                   [](const Stamp& stamp, int64_t pos) { return stamp.pos < pos; });
  if (at == stamps_.end() || at->pos != packet.pos) return;
  packet.pts = at->time;
  packet.dts = AV_NOPTS_VALUE;
}

std::vector<int64_t> StreamTimeline::StampedTimes() const {
  std::vector<int64_t> times;
  times.reserve(stamps_.size());
  for (const Stamp& stamp : stamps_) times.push_back(stamp.time);
  std::sort(times.begin(), times.end());
  return times;
}

const StreamTimeline::Keyframe* StreamTimeline::KeyframeAtOrBefore(int64_t time) const {
  auto after = std::upper_bound(keyframes_.begin(), keyframes_.end(), time,
                                [](int64_t at, const Keyframe& key) { return at < key.time; });
  return after == keyframes_.begin() ? nullptr : &*std::prev(after);
}

// Formats whose timestamps may restart (MPEG-TS and -PS) are probed by byte
// position, Matroska by its clusters' times; in the others (MP4, AVI) time
// cannot run back.
bool TimestampsMayJump(AVFormatContext* format, const AVStream* stream, const std::shared_ptr<const MediaFile>& file) {
  if (!format || !stream) return false;
  const int64_t size = format->pb ? avio_size(format->pb) : -1;
  if (size <= 0) return false;
  if (IsMatroska(*format)) return file && MatroskaClockRestarts(*file, size);
  if (!ForwardJumpsCount(*format) || (format->iformat->flags & AVFMT_NO_BYTE_SEEK)) return false;
  PacketPtr packet = MakePacket();
  std::vector<int64_t> times;
  for (int i = 0; i < kProbePoints; ++i)
    if (std::optional<int64_t> time = DecodeTimeAt(*format, stream->index, size * i / kProbePoints, *packet))
      times.push_back(*time);
  std::vector<int64_t> steps;
  for (size_t i = 1; i < times.size(); ++i) {
    if (times[i] < times[i - 1]) return true;
    steps.push_back(times[i] - times[i - 1]);
  }
  if (steps.size() < 2) return false;
  std::vector<int64_t> sorted = steps;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const int64_t typical = sorted[sorted.size() / 2];
  const int64_t second = av_rescale_q(1, AVRational{1, 1}, stream->time_base);
  return std::any_of(steps.begin(), steps.end(),
                     [&](int64_t step) { return step > kSuspectStepFactor * typical + second; });
}

bool SmallEnoughToReadWhole(const AVFormatContext* format) {
  if (!format || !format->pb || !format->iformat) return false;
  if (!IsMatroska(*format) && !ForwardJumpsCount(*format)) return false;
  const int64_t size = avio_size(format->pb);
  return size > 0 && size <= kReadWholeBytes;
}

std::shared_ptr<const StreamTimeline> ScanTimeline(const std::string& path, int streamIndex, int64_t frameInterval) {
  std::string error;
  return ScanTimeline(MediaFile::Open(path, error), streamIndex, frameInterval);
}

std::shared_ptr<const StreamTimeline> ScanTimeline(const std::shared_ptr<const MediaFile>& file, int streamIndex,
                                                   int64_t frameInterval) {
  FormatContextPtr format = OpenOneStream(file, streamIndex);
  if (!format) return nullptr;
  const bool forward = ForwardJumpsCount(*format);
  const bool matroska = IsMatroska(*format);
  // Matroska's demuxer picks up only at a cluster: its keyframes are sought there.
  const std::vector<int64_t> clusters = matroska ? MatroskaClusterStarts(*file) : std::vector<int64_t>{};
  if (matroska && clusters.empty()) return nullptr;
  const AVStream& stream = *format->streams[streamIndex];
  const int64_t forwardLimit = ForwardJumpLimit(stream.time_base, frameInterval);
  // Frames come in decode order: B-frames go back by up to the reorder depth.
  const int64_t reorderSlack = (std::max(stream.codecpar->video_delay, 0) + kReorderSlackIntervals) * frameInterval;
  JoinedTimes joined(frameInterval, static_cast<size_t>(std::max(stream.codecpar->video_delay, 0)) + kSettlePackets);
  int64_t latestRaw = AV_NOPTS_VALUE;
  PacketPtr packet = MakePacket();
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    const AVPacket& read = *packet;
    const int64_t own = read.pts != AV_NOPTS_VALUE ? read.pts : read.dts;
    if (read.stream_index == streamIndex && own != AV_NOPTS_VALUE) {
      if (read.pos < 0) return nullptr;  // nowhere to tell the halves apart
      if (latestRaw != AV_NOPTS_VALUE &&
          (own < latestRaw - reorderSlack || (forward && own > latestRaw + forwardLimit))) {
        joined.JumpAt(read.pos);
        latestRaw = own;
      }
      latestRaw = std::max(latestRaw == AV_NOPTS_VALUE ? own : latestRaw, own);
      int64_t seekPos = read.pos;
      if (matroska && (read.flags & AV_PKT_FLAG_KEY) != 0) {
        auto after = std::upper_bound(clusters.begin(), clusters.end(), read.pos);
        seekPos = after == clusters.begin() ? clusters.front() : *std::prev(after);
      }
      joined.Add(own, (read.flags & AV_PKT_FLAG_KEY) != 0, seekPos);
    }
    av_packet_unref(packet.get());
  }
  joined.Settle();
  std::vector<StreamTimeline::Jump> jumps = joined.TakeJumps();
  std::vector<StreamTimeline::Keyframe> keyframes = joined.TakeKeyframes();
  const int64_t lastTime = joined.LastTime();
  if (jumps.empty()) return nullptr;
  std::sort(keyframes.begin(), keyframes.end(),
            [](const StreamTimeline::Keyframe& a, const StreamTimeline::Keyframe& b) { return a.time < b.time; });
  return std::make_shared<const StreamTimeline>(std::move(jumps), std::move(keyframes), lastTime, matroska);
}

}  // namespace stillreel
