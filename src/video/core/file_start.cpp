/*
 * Finds the earliest start among a file's audio and video streams and turns it into a timestamp on
 * the video's own clock. TimedStreamsOf picks the stream indexes, EarliestStreamStart takes the
 * starts of all but the main video from the header or from packets, and FileStartPts weighs the
 * result against the first frame. Starts are compared in AV_TIME_BASE units (microseconds), since
 * each stream may have its own time base.
 */
#include "video/core/file_start.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "video/core/media_input.h"

namespace stillreel {
namespace {

// A stream that starts this far from the video is no part of the same
// recording's clock (an MPEG-TS stamp that wrapped, a stray stream).
constexpr int64_t kFarthestEarlierStart = int64_t{3600} * AV_TIME_BASE;

bool HeaderHoldsStarts(const AVFormatContext& format) {
  const char* name = format.iformat ? format.iformat->name : nullptr;
  // FFmpeg names this demuxer by a comma-separated list that begins with "mov", so a prefix is
  // compared there and the whole name for AVI.
  return name && (std::strncmp(name, "mov,", 4) == 0 || std::strcmp(name, "avi") == 0);
}

std::optional<int64_t> StartsInHeader(const AVFormatContext& format, const std::vector<int>& streams) {
  std::optional<int64_t> earliest;
  for (int index : streams) {
    const AVStream& stream = *format.streams[index];
    if (stream.start_time == AV_NOPTS_VALUE) continue;
    const int64_t start = av_rescale_q(stream.start_time, stream.time_base, AV_TIME_BASE_Q);
    earliest = std::min(earliest.value_or(start), start);
  }
  return earliest;
}

// The first timestamp of each stream, read from the top of the file.
std::optional<int64_t> StartsFromPackets(const std::shared_ptr<const MediaFile>& file,
                                         const std::vector<int>& streams) {
  std::string error;
  FormatContextPtr format = OpenMediaInput(file, error);
  if (!format) return std::nullopt;
  StopAddingStreams(*format);
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (std::find(streams.begin(), streams.end(), static_cast<int>(i)) == streams.end())
      format->streams[i]->discard = AVDISCARD_ALL;
  std::map<int, int64_t> starts;
  PacketPtr packet = MakePacket();
  // A stream that has no packets or no times would keep this reading to the end of the file, so
  // the byte limit also stops it; the streams found by then still count.
  while (starts.size() < streams.size() && (!format->pb || avio_tell(format->pb) < kProbeBytes) &&
         av_read_frame(format.get(), packet.get()) >= 0) {
    const int index = packet->stream_index;
    // The decode time stands in where a packet has no presentation time.
    const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (time != AV_NOPTS_VALUE && static_cast<unsigned>(index) < format->nb_streams && !starts.count(index) &&
        std::find(streams.begin(), streams.end(), index) != streams.end())
      starts[index] = av_rescale_q(time, format->streams[index]->time_base, AV_TIME_BASE_Q);
    av_packet_unref(packet.get());
  }
  std::optional<int64_t> earliest;
  for (const auto& [index, start] : starts) earliest = std::min(earliest.value_or(start), start);
  return earliest;
}

}  // namespace

std::vector<int> TimedStreamsOf(const AVFormatContext& format) {
  std::vector<int> streams;
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVStream& stream = *format.streams[i];
    const AVMediaType type = stream.codecpar->codec_type;
    if (type == AVMEDIA_TYPE_AUDIO || (type == AVMEDIA_TYPE_VIDEO && !IsCoverPicture(stream)))
      streams.push_back(static_cast<int>(i));
  }
  return streams;
}

std::optional<int64_t> EarliestStreamStart(const std::shared_ptr<const MediaFile>& file,
                                           const AVFormatContext& probed, const std::vector<int>& timedStreams,
                                           int videoIndex) {
  std::vector<int> others;
  // StartsInHeader uses these indexes unchecked, so they are bounded here.
  for (int index : timedStreams)
    if (index != videoIndex && static_cast<unsigned>(index) < probed.nb_streams) others.push_back(index);
  if (others.empty()) return std::nullopt;
  return HeaderHoldsStarts(probed) ? StartsInHeader(probed, others) : StartsFromPackets(file, others);
}

int64_t FileStartPts(std::optional<int64_t> earliest, int64_t firstPts, AVRational timeBase) {
  if (!earliest || timeBase.num <= 0 || timeBase.den <= 0) return firstPts;
  const int64_t first = av_rescale_q(firstPts, timeBase, AV_TIME_BASE_Q);
  if (*earliest >= first || first - *earliest > kFarthestEarlierStart) return firstPts;
  // Rounding down keeps a lead shorter than one tick. With a time base of 1/24 and firstPts 1
  // (41667 microseconds), an earliest start of 30000 is 0.72 ticks and gives 0; rounding to
  // nearest would give 1 and lose it.
  return std::min(firstPts, av_rescale_q_rnd(*earliest, AV_TIME_BASE_Q, timeBase,
                                             static_cast<AVRounding>(AV_ROUND_DOWN | AV_ROUND_PASS_MINMAX)));
}

}  // namespace stillreel
