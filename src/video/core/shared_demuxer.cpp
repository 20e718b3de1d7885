#include "video/core/shared_demuxer.h"

#include <algorithm>
#include <cstring>

#include "video/core/ffmpeg_error.h"
#include "video/core/media_input.h"

namespace stillreel {
namespace {

// Packets a reader takes at each turn, and the bytes it holds at most.
constexpr size_t kPacketsPerTurn = 16;
constexpr int64_t kBytesPerTurn = 4 << 20;
constexpr int kMaxRepositionAttempts = 12;

bool IsQuickTime(const AVFormatContext& format) {
  return format.iformat && format.iformat->name && std::strncmp(format.iformat->name, "mov,", 4) == 0;
}

// A fragmented movie (a top-level "moof" box) adds to its table as its
// fragments are read. Only the top level is walked, box by box, up to the
// first fragment: an unfragmented file has a handful of boxes.
bool HasMovieFragments(const MediaFile& file) {
  constexpr int kMaxBoxes = 4096;
  const int64_t size = file.Size();
  int64_t pos = 0;
  for (int box = 0; box < kMaxBoxes && size >= 0 && pos + 8 <= size; ++box) {
    uint8_t header[16];
    if (file.ReadAt(pos, header, 16) < 8) return false;
    if (std::memcmp(header + 4, "moof", 4) == 0) return true;
    uint64_t length = (uint64_t{header[0]} << 24) | (uint64_t{header[1]} << 16) | (uint64_t{header[2]} << 8) | header[3];
    if (length == 1) {
      length = 0;
      for (int i = 8; i < 16; ++i) length = (length << 8) | header[i];
    }
    if (length == 0) return false;  // the last box runs to the end
    if (length < 8 || length > static_cast<uint64_t>(size - pos)) return false;
    pos += static_cast<int64_t>(length);
  }
  return false;
}

// A table read whole from the header reaches the stream's end; a fragmented
// movie's grows as its fragments are read, and is not shared.
bool IndexIsComplete(AVStream& stream) {
  const int entries = avformat_index_get_entries_count(&stream);
  if (entries < 2 || stream.duration == AV_NOPTS_VALUE || stream.duration <= 0) return false;
  const int64_t start = avformat_index_get_entry(&stream, 0)->timestamp;
  const int64_t last = avformat_index_get_entry(&stream, entries - 1)->timestamp;
  const int64_t step = (last - start) / (entries - 1);
  return last - start + 2 * step >= stream.duration;
}

}  // namespace

// A parser that frames the stream anew (MPEG-2 or VC-1 in a movie) holds
// data of the next sample back, so its packets are not the table's samples;
// one that only reads the headers of whole frames changes nothing.
bool PacketsAreTheSamples(const AVStream& stream) {
  const AVCodecParserContext* parser = av_stream_get_parser(&stream);
  return !parser || (parser->flags & PARSER_FLAG_COMPLETE_FRAMES) != 0;
}

bool SharedDemuxer::CanShare(const MediaFile& file, const AVFormatContext& format, AVStream& stream) {
  return IsQuickTime(format) && IndexIsComplete(stream) && PacketsAreTheSamples(stream) && !HasMovieFragments(file);
}

std::shared_ptr<SharedDemuxer> SharedDemuxer::Adopt(FormatContextPtr format, AVStream* stream) {
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (format->streams[i] != stream) format->streams[i]->discard = AVDISCARD_ALL;
  return std::make_shared<SharedDemuxer>(Key{}, std::move(format), stream);
}

int SharedDemuxer::Reader::Read(AVPacket& packet) {
  if (interrupt_ && interrupt_->load()) return AVERROR_EXIT;
  if (taken_.empty() && end_ == 0) end_ = Fill();
  if (taken_.empty()) return end_;
  av_packet_move_ref(&packet, taken_.front().get());
  taken_.pop_front();
  return 0;
}

int SharedDemuxer::Reader::Seek(int64_t timestamp, int flags) {
  taken_.clear();
  end_ = 0;
  SharedDemuxer& shared = *shared_;
  std::lock_guard lock(shared.mutex_);
  const int result = av_seek_frame(shared.format_.get(), shared.stream_->index, timestamp, flags);
  if (result < 0) {
    shared.owner_ = nullptr;  // where the demuxer stands now is nobody's
    return result;
  }
  shared.owner_ = this;
  place_ = Place::AfterSeek;
  seekTimestamp_ = timestamp;
  seekFlags_ = flags;
  return result;
}

void SharedDemuxer::Reader::Rewind() {
  taken_.clear();
  end_ = 0;
  place_ = Place::Start;
  std::lock_guard lock(shared_->mutex_);
  if (shared_->owner_ == this) shared_->owner_ = nullptr;
}

// Takes the next packets; the error that ended the stream for this reader,
// or 0.
int SharedDemuxer::Reader::Fill() {
  SharedDemuxer& shared = *shared_;
  std::lock_guard lock(shared.mutex_);
  if (shared.owner_ != this) {
    if (const int result = Reposition(); result < 0) return result;
    shared.owner_ = this;
  }
  int64_t bytes = 0;
  while (taken_.size() < kPacketsPerTurn && bytes < kBytesPerTurn) {
    PacketPtr packet = MakePacket();
    if (!packet) return AVERROR(ENOMEM);
    if (const int result = ReadOwnPacket(*packet); result < 0) return result;
    lastDts_ = packet->dts;
    place_ = Place::AfterPacket;
    bytes += packet->size;
    taken_.push_back(std::move(packet));
  }
  return 0;
}

int SharedDemuxer::Reader::ReadOwnPacket(AVPacket& packet) {
  SharedDemuxer& shared = *shared_;
  while (true) {
    const int result = av_read_frame(shared.format_.get(), &packet);
    if (result < 0 || packet.stream_index == shared.stream_->index) return result;
    av_packet_unref(&packet);
  }
}

// Puts the demuxer where this reader stands: the start, or the seek it made
// (which lands where it landed before), or the packet after the last one it
// took. QuickTime's seek takes a presentation time and searches the decoding
// times shifted by an amount of its own, so the demuxer goes back to a little
// before that packet and reads on past it, every sample of the table having
// a decoding time of its own; the shift learnt is kept for the next time.
int SharedDemuxer::Reader::Reposition() {
  SharedDemuxer& shared = *shared_;
  AVStream& stream = *shared.stream_;
  switch (place_) {
    case Place::Start:
      return av_seek_frame(shared.format_.get(), stream.index, INT64_MIN / 2, AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD);
    case Place::AfterSeek:
      return av_seek_frame(shared.format_.get(), stream.index, seekTimestamp_, seekFlags_);
    case Place::AfterPacket:
      return ReadOnPastLastPacket();
  }
  return AVERROR_BUG;
}

int SharedDemuxer::Reader::ReadOnPastLastPacket() {
  SharedDemuxer& shared = *shared_;
  AVStream& stream = *shared.stream_;
  const int entries = avformat_index_get_entries_count(&stream);
  const int64_t step = entries > 1 ? std::max<int64_t>(1, (avformat_index_get_entry(&stream, entries - 1)->timestamp -
                                                            avformat_index_get_entry(&stream, 0)->timestamp) /
                                                               (entries - 1))
                                   : 1;
  int64_t margin = step;
  for (int attempt = 0; attempt < kMaxRepositionAttempts; ++attempt, margin *= 4) {
    const int64_t aim = lastDts_ + shared.shift_ - margin;
    const int sought = av_seek_frame(shared.format_.get(), stream.index, aim, AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD);
    if (sought < 0) return sought;
    PacketPtr packet = MakePacket();
    if (!packet) return AVERROR(ENOMEM);
    if (const int result = ReadOwnPacket(*packet); result < 0) return result;
    if (packet->dts > lastDts_) continue;  // landed past it: further back
    // Landed before by more than the margin: the shift is that much larger.
    if (lastDts_ - packet->dts > margin) shared.shift_ += lastDts_ - packet->dts - margin;
    while (packet->dts <= lastDts_) {
      av_packet_unref(packet.get());
      if (const int result = ReadOwnPacket(*packet); result < 0) return result;
    }
    taken_.push_back(std::move(packet));
    return 0;
  }
  return AVERROR_BUG;
}

}  // namespace stillreel
