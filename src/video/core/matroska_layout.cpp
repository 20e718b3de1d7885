/*
 * Reads just enough of a Matroska file's EBML structure to tell where clusters start, whether
 * there are Cues with times, and whether the clock runs back. One route follows element headers
 * from the start of the file: ReadElementHeader reads them from disk, ForEachChild walks bytes
 * already in memory, and both rest on ReadVint. The other searches raw bytes near a position for a
 * cluster ID and accepts a match only when a timestamp parses behind it. Nothing is kept between
 * calls, and malformed or unreadable input ends in an empty result or false, with no error text.
 */
#include "video/core/matroska_layout.h"

#include <algorithm>
#include <optional>

namespace stillreel {
namespace {

// Without Cues, the probe reads the first cluster after this many byte
// positions spread over the file.
constexpr int kClusterProbePoints = 8;

// A cluster opens with its ID, its size and, after an optional CRC-32, its
// timestamp.
constexpr uint8_t kClusterId[] = {0x1F, 0x43, 0xB6, 0x75};
constexpr uint8_t kCrc32Id = 0xBF;
constexpr uint8_t kTimestampId = 0xE7;
// A cluster whose opening bytes run past this window (262144 bytes) is not found from that
// position.
constexpr size_t kClusterSearchBytes = 1 << 18;

// An EBML variable-size integer at data[at]; its length, 0 when malformed.
size_t ReadVint(const std::vector<uint8_t>& data, size_t at, uint64_t& value) {
  // A zero first byte has no length marker; refusing it here also guarantees that the loop below
  // ends within eight steps.
  if (at >= data.size() || data[at] == 0) return 0;
  size_t length = 1;
  while ((data[at] & (0x80 >> (length - 1))) == 0) ++length;
  if (at + length > data.size()) return 0;
  // The mask drops the marker bit: for bytes 0x41 0x02 the length is 2, the first byte leaves 1,
  // and the value is 0x102 = 258.
  value = data[at] & (0xFF >> length);
  for (size_t i = 1; i < length; ++i) value = (value << 8) | data[at + i];
  return length;
}

// Expects the four ID bytes at data[at], already matched by the caller. An empty result means that
// what follows does not read as a cluster, so the match was probably chance bytes inside a frame.
std::optional<uint64_t> ClusterTime(const std::vector<uint8_t>& data, size_t at) {
  uint64_t size = 0;
  size_t length = ReadVint(data, at + sizeof kClusterId, size);
  if (length == 0) return std::nullopt;
  size_t child = at + sizeof kClusterId + length;
  // The CRC-32 element takes six bytes: its ID, 0x84 (a one-byte size of 4) and four bytes of
  // checksum.
  if (child + 6 <= data.size() && data[child] == kCrc32Id && data[child + 1] == 0x84) child += 6;
  if (child + 2 > data.size() || data[child] != kTimestampId) return std::nullopt;
  length = ReadVint(data, child + 1, size);
  // The limit of 8 keeps the time within 64 bits and is tested before the sum, so a huge size
  // cannot wrap it.
  if (length == 0 || size < 1 || size > 8 || child + 1 + length + size > data.size()) return std::nullopt;
  uint64_t time = 0;
  for (size_t i = 0; i < size; ++i) time = (time << 8) | data[child + 1 + length + i];
  return time;
}

struct ClusterFound {
  int64_t pos = 0;
  uint64_t time = 0;
};

std::optional<ClusterFound> FirstClusterAfter(const MediaFile& file, int64_t pos) {
  std::vector<uint8_t> data(kClusterSearchBytes);
  // A failed read (-1) becomes zero bytes, so the search below finds nothing.
  data.resize(static_cast<size_t>(std::max<int64_t>(file.ReadAt(pos, data.data(), data.size()), 0)));
  // After a match with no readable timestamp the search resumes one byte further on, so a real
  // cluster just behind it is still found.
  for (auto found = data.begin(); (found = std::search(found, data.end(), std::begin(kClusterId), std::end(kClusterId))) !=
                                  data.end();
       ++found)
    if (std::optional<uint64_t> time = ClusterTime(data, static_cast<size_t>(found - data.begin())))
      return ClusterFound{pos + (found - data.begin()), *time};
  return std::nullopt;
}

// An EBML element header (ID with its marker bits, size) at pos; false when
// malformed or of unknown size.
bool ReadElementHeader(const MediaFile& file, int64_t pos, uint64_t& id, uint64_t& size, int64_t& dataPos) {
  // An ID of at most 4 bytes and a size of at most 8 fit in 16.
  std::vector<uint8_t> head(16);
  head.resize(static_cast<size_t>(std::max<int64_t>(file.ReadAt(pos, head.data(), head.size()), 0)));
  uint64_t idValue = 0;
  // Only the length is used here: IDs are compared with their marker bits kept, so the bytes are
  // joined again unmasked below.
  const size_t idLength = ReadVint(head, 0, idValue);
  if (idLength == 0 || idLength > 4) return false;
  id = 0;
  for (size_t i = 0; i < idLength; ++i) id = (id << 8) | head[i];
  const size_t sizeLength = ReadVint(head, idLength, size);
  // A size with all its value bits set means unknown: 0xFF gives 127, which is (1 << 7) - 1.
  if (sizeLength == 0 || size == (uint64_t{1} << (7 * sizeLength)) - 1) return false;
  dataPos = pos + static_cast<int64_t>(idLength + sizeLength);
  return true;
}

// The whole size is allocated before reading, so callers bound it first; a short or failed read
// returns fewer bytes.
std::vector<uint8_t> ReadBytes(const MediaFile& file, int64_t pos, uint64_t size) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  bytes.resize(static_cast<size_t>(std::max<int64_t>(file.ReadAt(pos, bytes.data(), bytes.size()), 0)));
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
    // Subtracting avoids the overflow that valueAt + length could meet; valueAt is within the data
    // once sizeLength is nonzero. A child cut off by the end of the data is not visited.
    if (sizeLength == 0 || length > data.size() - valueAt) return;
    visit(id, valueAt, length);
    at = valueAt + static_cast<size_t>(length);
  }
}

// The Cues' times in the order they are written (the order of the clusters),
// found through the SeekHead; empty without them.
std::vector<uint64_t> MatroskaCueTimes(const MediaFile& file) {
  constexpr uint64_t kEbmlId = 0x1A45DFA3, kSegmentId = 0x18538067, kSeekHeadId = 0x114D9B74, kSeekId = 0x4DBB,
                     kSeekIdId = 0x53AB, kSeekPositionId = 0x53AC, kCuesId = 0x1C53BB6B, kCuePointId = 0xBB,
                     kCueTimeId = 0xB3;
  constexpr uint64_t kMaxCuesBytes = uint64_t{16} << 20;
  uint64_t id = 0, size = 0;
  int64_t dataPos = 0;
  if (!ReadElementHeader(file, 0, id, size, dataPos) || id != kEbmlId) return {};
  // The Segment starts where the EBML header's data ends; that position is computed before the
  // call overwrites size and dataPos.
  if (!ReadElementHeader(file, dataPos + static_cast<int64_t>(size), id, size, dataPos) || id != kSegmentId) return {};
  const int64_t segmentData = dataPos;
  // The SeekHead is looked for only as the segment's first element.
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
    // If several entries name Cues, the last one with a position wins.
    if (target == kCuesId && position) cuesAt = position;
  });
  if (!cuesAt) return {};
  // Seek positions count from the start of the segment's data, not from the start of the file.
  if (!ReadElementHeader(file, segmentData + static_cast<int64_t>(*cuesAt), id, size, dataPos) || id != kCuesId ||
      size > kMaxCuesBytes)
    return {};
  std::vector<uint8_t> cues = ReadBytes(file, dataPos, size);
  std::vector<uint64_t> times;
  // The times must stay unsorted: MatroskaClockRestarts recognises a restart by their order.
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

// A later cluster never starts at or before an earlier one's time, unless the
// clock restarted (often at 0 again, the time of the first cluster).
bool ClusterTimesRunBack(const MediaFile& file, int64_t size) {
  std::optional<ClusterFound> previous;
  for (int i = 0; i < kClusterProbePoints; ++i) {
    // For a size of 800 the probes start at 0, 100, 200 and so on up to 700.
    std::optional<ClusterFound> cluster = FirstClusterAfter(file, size * i / kClusterProbePoints);
    // Neighbouring probes can reach the same cluster; without this skip its time, equal to itself,
    // would count as a restart.
    if (!cluster || (previous && cluster->pos == previous->pos)) continue;
    if (previous && cluster->time <= previous->time) return true;
    previous = cluster;
  }
  return false;
}

}  // namespace

// The result is all or nothing: one unreadable header discards the starts already collected, so a
// caller never gets a partial list.
std::vector<int64_t> MatroskaClusterStarts(const MediaFile& file) {
  constexpr uint64_t kEbmlId = 0x1A45DFA3, kSegmentId = 0x18538067, kClusterIdValue = 0x1F43B675;
  uint64_t id = 0, size = 0;
  int64_t dataPos = 0;
  if (!ReadElementHeader(file, 0, id, size, dataPos) || id != kEbmlId) return {};
  const int64_t segment = dataPos + static_cast<int64_t>(size);
  if (!ReadElementHeader(file, segment, id, size, dataPos) || id != kSegmentId) return {};
  // A segment of unknown size was refused by ReadElementHeader, so this end is a stated one.
  const int64_t end = dataPos + static_cast<int64_t>(size);
  std::vector<int64_t> starts;
  for (int64_t pos = dataPos; pos < end;) {
    if (!ReadElementHeader(file, pos, id, size, dataPos)) return {};
    // The offset kept is that of the cluster's ID, not of its data.
    if (id == kClusterIdValue) starts.push_back(pos);
    pos = dataPos + static_cast<int64_t>(size);
  }
  return starts;
}

bool MatroskaHasCues(const MediaFile& file) { return !MatroskaCueTimes(file).empty(); }

std::optional<int64_t> MatroskaClusterAfter(const MediaFile& file, int64_t pos) {
  std::optional<ClusterFound> cluster = FirstClusterAfter(file, pos);
  if (!cluster) return std::nullopt;
  return cluster->pos;
}

// The Cues tell cheaply; without them, the clusters at a few byte positions.
bool MatroskaClockRestarts(const MediaFile& file, int64_t size) {
  std::vector<uint64_t> cueTimes = MatroskaCueTimes(file);
  // Equal neighbouring cue times pass as sorted, so only a real step back, such as 0, 5, 3,
  // answers here; ClusterTimesRunBack also counts equal times.
  if (cueTimes.size() >= 2 && !std::is_sorted(cueTimes.begin(), cueTimes.end())) return true;
  // Cues list only clusters with keyframes: a restart between them shows in
  // the clusters at a few byte positions.
  return ClusterTimesRunBack(file, size);
}

}  // namespace stillreel
