#include "video/core/stream_timeline.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "video/core/media_input.h"
#include "video/core/video_decoder.h"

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

// Matroska: the times of the clusters that begin after a few byte positions,
// read from the file itself (its demuxer seeks only by time). A cluster opens
// with its ID, its size and, after an optional CRC-32, its timestamp.
constexpr uint8_t kClusterId[] = {0x1F, 0x43, 0xB6, 0x75};
constexpr uint8_t kCrc32Id = 0xBF;
constexpr uint8_t kTimestampId = 0xE7;
constexpr size_t kClusterSearchBytes = 1 << 18;

// An EBML variable-size integer at data[at]; its length, 0 when malformed.
size_t ReadVint(const std::vector<uint8_t>& data, size_t at, uint64_t& value) {
  if (at >= data.size() || data[at] == 0) return 0;
  size_t length = 1;
  while ((data[at] & (0x80 >> (length - 1))) == 0) ++length;
  if (at + length > data.size()) return 0;
  value = data[at] & (0xFF >> length);
  for (size_t i = 1; i < length; ++i) value = (value << 8) | data[at + i];
  return length;
}

std::optional<uint64_t> ClusterTime(const std::vector<uint8_t>& data, size_t at) {
  uint64_t size = 0;
  size_t length = ReadVint(data, at + sizeof kClusterId, size);
  if (length == 0) return std::nullopt;
  size_t child = at + sizeof kClusterId + length;
  if (child + 6 <= data.size() && data[child] == kCrc32Id && data[child + 1] == 0x84) child += 6;
  if (child + 2 > data.size() || data[child] != kTimestampId) return std::nullopt;
  length = ReadVint(data, child + 1, size);
  if (length == 0 || size < 1 || size > 8 || child + 1 + length + size > data.size()) return std::nullopt;
  uint64_t time = 0;
  for (size_t i = 0; i < size; ++i) time = (time << 8) | data[child + 1 + length + i];
  return time;
}

std::optional<uint64_t> FirstClusterTimeAfter(std::ifstream& file, int64_t pos) {
  std::vector<uint8_t> data(kClusterSearchBytes);
  file.clear();
  file.seekg(pos);
  file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  data.resize(static_cast<size_t>(file.gcount()));
  for (auto found = data.begin(); (found = std::search(found, data.end(), std::begin(kClusterId), std::end(kClusterId))) !=
                                  data.end();
       ++found)
    if (std::optional<uint64_t> time = ClusterTime(data, static_cast<size_t>(found - data.begin()))) return time;
  return std::nullopt;
}

bool IsMatroska(const AVFormatContext& format) { return std::strncmp(format.iformat->name, "matroska", 8) == 0; }

// An EBML element header (ID with its marker bits, size) at pos; false when
// malformed or of unknown size.
bool ReadElementHeader(std::ifstream& file, int64_t pos, uint64_t& id, uint64_t& size, int64_t& dataPos) {
  std::vector<uint8_t> head(16);
  file.clear();
  file.seekg(pos);
  file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(file.gcount()));
  uint64_t idValue = 0;
  const size_t idLength = ReadVint(head, 0, idValue);
  if (idLength == 0 || idLength > 4) return false;
  id = 0;
  for (size_t i = 0; i < idLength; ++i) id = (id << 8) | head[i];
  const size_t sizeLength = ReadVint(head, idLength, size);
  if (sizeLength == 0 || size == (uint64_t{1} << (7 * sizeLength)) - 1) return false;
  dataPos = pos + static_cast<int64_t>(idLength + sizeLength);
  return true;
}

std::vector<uint8_t> ReadBytes(std::ifstream& file, int64_t pos, uint64_t size) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  file.clear();
  file.seekg(pos);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(file.gcount()));
  return bytes;
}

std::optional<uint64_t> ReadUint(const std::vector<uint8_t>& data, size_t at, uint64_t length) {
  if (length < 1 || length > 8 || at + length > data.size()) return std::nullopt;
  uint64_t value = 0;
  for (size_t i = 0; i < length; ++i) value = (value << 8) | data[at + i];
  return value;
}

// Calls visit(id, dataOffset, dataLength) for each element of an EBML
// master's data; stops at the first malformed one.
template <typename Visit>
void ForEachChild(const std::vector<uint8_t>& data, Visit visit) {
  for (size_t at = 0; at < data.size();) {
    uint64_t idValue = 0, length = 0;
    const size_t idLength = ReadVint(data, at, idValue);
    if (idLength == 0 || idLength > 4) return;
    uint64_t id = 0;
    for (size_t i = 0; i < idLength; ++i) id = (id << 8) | data[at + i];
    const size_t sizeLength = ReadVint(data, at + idLength, length);
    const size_t valueAt = at + idLength + sizeLength;
    if (sizeLength == 0 || length > data.size() - valueAt) return;
    visit(id, valueAt, length);
    at = valueAt + static_cast<size_t>(length);
  }
}

// Where the clusters of a Matroska file begin, from a walk over the
// segment's top-level elements; empty when the walk cannot be made.
std::vector<int64_t> MatroskaClusterStarts(const std::string& path) {
  constexpr uint64_t kEbmlId = 0x1A45DFA3, kSegmentId = 0x18538067, kClusterIdValue = 0x1F43B675;
  std::ifstream file(path, std::ios::binary);
  uint64_t id = 0, size = 0;
  int64_t dataPos = 0;
  if (!file.is_open() || !ReadElementHeader(file, 0, id, size, dataPos) || id != kEbmlId) return {};
  const int64_t segment = dataPos + static_cast<int64_t>(size);
  if (!ReadElementHeader(file, segment, id, size, dataPos) || id != kSegmentId) return {};
  const int64_t end = dataPos + static_cast<int64_t>(size);
  std::vector<int64_t> starts;
  for (int64_t pos = dataPos; pos < end;) {
    if (!ReadElementHeader(file, pos, id, size, dataPos)) return {};
    if (id == kClusterIdValue) starts.push_back(pos);
    pos = dataPos + static_cast<int64_t>(size);
  }
  return starts;
}


// The Cues' times in the order they are written (the order of the clusters),
// found through the SeekHead; empty without them.
std::vector<uint64_t> MatroskaCueTimes(const std::string& path) {
  constexpr uint64_t kEbmlId = 0x1A45DFA3, kSegmentId = 0x18538067, kSeekHeadId = 0x114D9B74, kSeekId = 0x4DBB,
                     kSeekIdId = 0x53AB, kSeekPositionId = 0x53AC, kCuesId = 0x1C53BB6B, kCuePointId = 0xBB,
                     kCueTimeId = 0xB3;
  constexpr uint64_t kMaxCuesBytes = uint64_t{16} << 20;
  std::ifstream file(path, std::ios::binary);
  uint64_t id = 0, size = 0;
  int64_t dataPos = 0;
  if (!file.is_open() || !ReadElementHeader(file, 0, id, size, dataPos) || id != kEbmlId) return {};
  if (!ReadElementHeader(file, dataPos + static_cast<int64_t>(size), id, size, dataPos) || id != kSegmentId) return {};
  const int64_t segmentData = dataPos;
  if (!ReadElementHeader(file, segmentData, id, size, dataPos) || id != kSeekHeadId || size > kMaxCuesBytes) return {};
  std::vector<uint8_t> head = ReadBytes(file, dataPos, size);
  std::optional<uint64_t> cuesAt;
  ForEachChild(head, [&](uint64_t childId, size_t at, uint64_t length) {
    if (childId != kSeekId) return;
    std::vector<uint8_t> seek(head.begin() + static_cast<std::ptrdiff_t>(at),
                              head.begin() + static_cast<std::ptrdiff_t>(at + length));
    std::optional<uint64_t> target, position;
    ForEachChild(seek, [&](uint64_t seekChild, size_t valueAt, uint64_t valueLength) {
      if (seekChild == kSeekIdId) target = ReadUint(seek, valueAt, valueLength);
      if (seekChild == kSeekPositionId) position = ReadUint(seek, valueAt, valueLength);
    });
    if (target == kCuesId && position) cuesAt = position;
  });
  if (!cuesAt) return {};
  if (!ReadElementHeader(file, segmentData + static_cast<int64_t>(*cuesAt), id, size, dataPos) || id != kCuesId ||
      size > kMaxCuesBytes)
    return {};
  std::vector<uint8_t> cues = ReadBytes(file, dataPos, size);
  std::vector<uint64_t> times;
  ForEachChild(cues, [&](uint64_t childId, size_t at, uint64_t length) {
    if (childId != kCuePointId) return;
    std::vector<uint8_t> point(cues.begin() + static_cast<std::ptrdiff_t>(at),
                               cues.begin() + static_cast<std::ptrdiff_t>(at + length));
    ForEachChild(point, [&](uint64_t pointChild, size_t valueAt, uint64_t valueLength) {
      if (pointChild == kCueTimeId)
        if (std::optional<uint64_t> time = ReadUint(point, valueAt, valueLength)) times.push_back(*time);
    });
  });
  return times;
}

bool ClusterTimesRunBack(const std::string& path, int64_t size) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) return false;
  std::optional<uint64_t> previous;
  for (int i = 0; i < kProbePoints; ++i) {
    std::optional<uint64_t> time = FirstClusterTimeAfter(file, size * i / kProbePoints);
    if (!time) continue;
    if (previous && *time < *previous) return true;
    previous = time;
  }
  return false;
}


// The Cues tell cheaply; without them, the clusters at a few byte positions.
bool MatroskaClockRestarts(const std::string& path, int64_t size) {
  std::vector<uint64_t> cueTimes = MatroskaCueTimes(path);
  if (cueTimes.size() >= 2) return std::is_sorted(cueTimes.begin(), cueTimes.end()) == false;
  return ClusterTimesRunBack(path, size);
}

}  // namespace

int64_t StreamTimeline::OffsetAt(int64_t pos) const {
  auto after = std::upper_bound(jumps_.begin(), jumps_.end(), pos,
                                [](int64_t at, const Jump& jump) { return at < jump.fromPos; });
  return after == jumps_.begin() ? 0 : std::prev(after)->offset;
}

const StreamTimeline::Keyframe* StreamTimeline::KeyframeAtOrBefore(int64_t time) const {
  auto after = std::upper_bound(keyframes_.begin(), keyframes_.end(), time,
                                [](int64_t at, const Keyframe& key) { return at < key.time; });
  return after == keyframes_.begin() ? nullptr : &*std::prev(after);
}

// Formats whose timestamps may restart (MPEG-TS and -PS) are probed by byte
// position, Matroska by its clusters' times; in the others (MP4, AVI) time
// cannot run back.
bool TimestampsMayJump(VideoDecoder& decoder) {
  AVFormatContext* format = decoder.Format();
  if (!format || !decoder.Stream()) return false;
  const int64_t size = format->pb ? avio_size(format->pb) : -1;
  if (size <= 0) return false;
  if (IsMatroska(*format)) return MatroskaClockRestarts(decoder.Path(), size);
  if (!ForwardJumpsCount(*format) || (format->iformat->flags & AVFMT_NO_BYTE_SEEK)) return false;
  PacketPtr packet = MakePacket();
  std::vector<int64_t> times;
  for (int i = 0; i < kProbePoints; ++i)
    if (std::optional<int64_t> time = DecodeTimeAt(*format, decoder.Stream()->index, size * i / kProbePoints, *packet))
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
  const int64_t second = av_rescale_q(1, AVRational{1, 1}, decoder.Stream()->time_base);
  return std::any_of(steps.begin(), steps.end(),
                     [&](int64_t step) { return step > kSuspectStepFactor * typical + second; });
}

std::shared_ptr<const StreamTimeline> ScanTimeline(const std::string& path, int streamIndex, int64_t frameInterval) {
  std::string error;
  FormatContextPtr format = OpenMediaInput(path, error);
  if (!format || !ProbeStreams(*format, error) || streamIndex < 0 ||
      static_cast<unsigned>(streamIndex) >= format->nb_streams)
    return nullptr;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (static_cast<int>(i) != streamIndex) format->streams[i]->discard = AVDISCARD_ALL;
  const bool forward = ForwardJumpsCount(*format);
  const bool matroska = IsMatroska(*format);
  // Matroska's demuxer picks up only at a cluster: its keyframes are sought there.
  const std::vector<int64_t> clusters = matroska ? MatroskaClusterStarts(path) : std::vector<int64_t>{};
  if (matroska && clusters.empty()) return nullptr;
  const AVStream& stream = *format->streams[streamIndex];
  const int64_t forwardLimit = ForwardJumpLimit(stream.time_base, frameInterval);
  // Frames come in decode order: B-frames go back by up to the reorder depth.
  const int64_t reorderSlack = (std::max(stream.codecpar->video_delay, 0) + kReorderSlackIntervals) * frameInterval;
  std::vector<StreamTimeline::Jump> jumps;
  std::vector<StreamTimeline::Keyframe> keyframes;
  int64_t offset = 0, latestRaw = AV_NOPTS_VALUE, lastTime = AV_NOPTS_VALUE;
  PacketPtr packet = MakePacket();
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    const AVPacket& read = *packet;
    const int64_t own = read.pts != AV_NOPTS_VALUE ? read.pts : read.dts;
    if (read.stream_index == streamIndex && own != AV_NOPTS_VALUE) {
      if (read.pos < 0) return nullptr;  // nowhere to tell the halves apart
      // The packet after a jump is shown one frame after the latest frame so far.
      if (latestRaw != AV_NOPTS_VALUE &&
          (own < latestRaw - reorderSlack || (forward && own > latestRaw + forwardLimit))) {
        offset = lastTime + frameInterval - own;
        jumps.push_back({read.pos, offset});
        latestRaw = own;
      }
      latestRaw = std::max(latestRaw == AV_NOPTS_VALUE ? own : latestRaw, own);
      const int64_t time = own + offset;
      lastTime = lastTime == AV_NOPTS_VALUE ? time : std::max(lastTime, time);
      if ((read.flags & AV_PKT_FLAG_KEY) != 0) {
        int64_t seekPos = read.pos;
        if (matroska) {
          auto after = std::upper_bound(clusters.begin(), clusters.end(), read.pos);
          seekPos = after == clusters.begin() ? clusters.front() : *std::prev(after);
        }
        keyframes.push_back({time, seekPos});
      }
    }
    av_packet_unref(packet.get());
  }
  if (jumps.empty()) return nullptr;
  std::sort(keyframes.begin(), keyframes.end(),
            [](const StreamTimeline::Keyframe& a, const StreamTimeline::Keyframe& b) { return a.time < b.time; });
  return std::make_shared<const StreamTimeline>(std::move(jumps), std::move(keyframes), lastTime, matroska);
}

}  // namespace stillreel
