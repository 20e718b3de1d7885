#include "video/core/packet_tail.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "video/core/matroska_layout.h"

namespace stillreel {
namespace {

constexpr int64_t kFirstTailSeconds = 2;
constexpr int64_t kFirstTailBytes = int64_t{1} << 18;
constexpr int kMaxTailRetries = 8;

enum class Outcome { Found, NoKeyframe, Untrusted };

struct TailRead {
  Outcome outcome = Outcome::Untrusted;
  LastFrame last;
};

bool Believable(const AVPacket& packet) {
  return packet.pts != AV_NOPTS_VALUE && (packet.flags & (AV_PKT_FLAG_CORRUPT | AV_PKT_FLAG_DISCARD)) == 0;
}

// The packets from the decoder's position to the end of the file; those
// before the first keyframe read are passed over.
TailRead ReadToEnd(VideoDecoder& decoder) {
  PacketPtr packet = MakePacket();
  if (!packet) return {};
  std::vector<int64_t> times;
  TailRead read;
  int result = 0;
  while ((result = decoder.ReadPacket(*packet)) >= 0) {
    const bool counted = !times.empty() || (packet->flags & AV_PKT_FLAG_KEY) != 0;
    const bool believable = Believable(*packet);
    const LastFrame frame{packet->pts, packet->duration};
    av_packet_unref(packet.get());
    if (!counted) continue;
    if (!believable) return {};
    if (times.empty() || frame.pts > read.last.pts) read.last = frame;
    times.push_back(frame.pts);
  }
  if (result != AVERROR_EOF) return {};
  if (times.empty()) return {Outcome::NoKeyframe, {}};
  std::sort(times.begin(), times.end());
  if (std::adjacent_find(times.begin(), times.end()) != times.end()) return {};
  read.outcome = Outcome::Found;
  return read;
}

std::optional<LastFrame> Finished(const TailRead& read, int64_t firstPts) {
  LastFrame last = read.last;
  last.pts = std::max(last.pts, firstPts);
  last.duration = std::max<int64_t>(last.duration, 0);
  return last;
}

bool IsMatroska(const AVFormatContext& format) { return std::strncmp(format.iformat->name, "matroska", 8) == 0; }

// Seeks by time from a few seconds before the end the container reports,
// stepping back while no keyframe follows.
std::optional<TailRead> ReadFromTimeBeforeEnd(VideoDecoder& decoder, int64_t firstPts) {
  const std::optional<int64_t> end = ReportedStreamEnd(decoder);
  if (!end) return std::nullopt;
  int64_t step = av_rescale_q(kFirstTailSeconds, AVRational{1, 1}, decoder.Stream()->time_base);
  int64_t seekTo = *end - step;
  for (int attempt = 0; attempt < kMaxTailRetries && seekTo > firstPts; ++attempt) {
    if (!decoder.SeekBefore(seekTo)) return std::nullopt;
    TailRead read = ReadToEnd(decoder);
    if (read.outcome != Outcome::NoKeyframe) return read;
    seekTo -= step;
    step *= 2;
  }
  return std::nullopt;
}

// Matroska without Cues: a seek by time would parse every cluster up to the
// end, so the read starts at a cluster a little before the end of the file.
// The demuxer keeps its place in the file's structure across a byte seek: a
// seek to the top puts it at a cluster boundary first.
std::optional<TailRead> ReadFromClusterBeforeEnd(VideoDecoder& decoder, int64_t firstPts) {
  const MediaFile& file = *decoder.File();
  const int64_t size = file.Size();
  int64_t back = kFirstTailBytes;
  for (int attempt = 0; attempt < kMaxTailRetries && back < size; ++attempt, back *= 2) {
    const std::optional<int64_t> cluster = MatroskaClusterAfter(file, size - back);
    if (!cluster) continue;
    if (!decoder.SeekBefore(firstPts) || !decoder.SeekToByte(*cluster)) return std::nullopt;
    TailRead read = ReadToEnd(decoder);
    if (read.outcome != Outcome::NoKeyframe) return read;
  }
  return std::nullopt;
}

}  // namespace

std::optional<LastFrame> LastFrameFromPackets(VideoDecoder& decoder, int64_t firstPts) {
  if (!decoder.Format() || !decoder.Stream() || !decoder.File() || decoder.Timeline()) return std::nullopt;
  const bool cueless = IsMatroska(*decoder.Format()) && !MatroskaHasCues(*decoder.File());
  std::optional<TailRead> read =
      cueless ? ReadFromClusterBeforeEnd(decoder, firstPts) : ReadFromTimeBeforeEnd(decoder, firstPts);
  if (!read) {
    if (!decoder.Rewind()) return std::nullopt;
    read = ReadToEnd(decoder);
  }
  if (read->outcome != Outcome::Found) return std::nullopt;
  return Finished(*read, firstPts);
}

}  // namespace stillreel
