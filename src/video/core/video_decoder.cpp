#include "video/core/video_decoder.h"

#include <new>

#include "video/core/even_spacing.h"
#include "video/core/ffmpeg_error.h"
#include "video/core/frame_size_limit.h"
#include "video/core/media_input.h"

namespace stillreel {
namespace {

int64_t PacketTime(const AVPacket& packet) { return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts; }

// The time of a frame that carries its own timestamp; none for one that does not.
int64_t OwnTime(const AVFrame& frame) {
  if (frame.pts == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  return frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
}

// How many frames without a timestamp wait, right after a seek, for one
// that carries one; beyond that they take the decoder's guesses.
constexpr size_t kMaxWaitingFrames = 32;

}  // namespace

bool VideoDecoder::OpenContainer(const std::string& path) {
  file_.reset();
  format_.reset();
  stream_ = nullptr;
  std::shared_ptr<const MediaFile> file = MediaFile::Open(path, error_);
  return file && OpenContainer(std::move(file));
}

bool VideoDecoder::OpenContainer(const std::string& path, int descriptor) {
  file_.reset();
  format_.reset();
  stream_ = nullptr;
  std::shared_ptr<const MediaFile> file = MediaFile::Adopt(path, descriptor, error_);
  return file && OpenContainer(std::move(file));
}

bool VideoDecoder::OpenContainer(std::shared_ptr<const MediaFile> file) {
  file_ = std::move(file);
  sharedReader_.reset();
  shared_.reset();
  adopted_.reset();
  stream_ = nullptr;
  format_ = OpenMediaInput(file_, error_, interrupt_);
  ResetPosition(false);
  return format_ != nullptr;
}

const std::string& VideoDecoder::Path() const {
  static const std::string kNone;
  return file_ ? file_->Path() : kNone;
}

bool VideoDecoder::OpenAdopting(std::shared_ptr<const MediaFile> file, int streamIndex,
                                const AVCodecParameters& parameters) {
  if (!OpenContainer(std::move(file)) || !AdoptStream(streamIndex, parameters)) return false;
  adopted_.reset(avcodec_parameters_alloc());
  if (!adopted_ || avcodec_parameters_copy(adopted_.get(), &parameters) < 0) return false;
  return ReadToFirstPacket();
}

void VideoDecoder::OpenShared(std::shared_ptr<SharedDemuxer> demuxer, std::shared_ptr<const MediaFile> file) {
  file_ = std::move(file);
  adopted_.reset();
  format_.reset();
  shared_ = std::move(demuxer);
  sharedReader_ = std::make_unique<SharedDemuxer::Reader>(shared_, interrupt_);
  stream_ = shared_->Stream();
  mustReposition_ = false;
  ResetPosition(false);
}

std::shared_ptr<SharedDemuxer> VideoDecoder::ShareDemuxer() {
  if (shared_) return shared_;
  if (!format_ || !stream_ || timeline_ || !file_ || !SharedDemuxer::CanShare(*file_, *format_, *stream_))
    return nullptr;
  shared_ = SharedDemuxer::Adopt(std::move(format_), stream_);
  sharedReader_ = std::make_unique<SharedDemuxer::Reader>(shared_, interrupt_);
  mustReposition_ = false;
  ResetPosition(false);
  return shared_;
}

// The stream at index, given the probed parameters; the others dropped.
bool VideoDecoder::AdoptStream(int index, const AVCodecParameters& parameters) {
  if (!format_ || index < 0 || static_cast<unsigned>(index) >= format_->nb_streams) {
    RecordVideoError(error_, "the stream probed is not in the file's header");
    return false;
  }
  stream_ = format_->streams[index];
  const int result = avcodec_parameters_copy(stream_->codecpar, &parameters);
  if (result < 0) {
    RecordVideoError(error_, FfmpegErrorMessage("avcodec_parameters_copy", result));
    return false;
  }
  SetAsideAllBut(index);
  StopAddingStreams(*format_);
  return true;
}

void VideoDecoder::SetAsideAllBut(int index) {
  for (unsigned j = 0; j < format_->nb_streams; ++j)
    if (static_cast<int>(j) != index) format_->streams[j]->discard = AVDISCARD_ALL;
}

// The demuxer takes the first timestamp it reads of a stream as the
// reference for timestamps that wrap (MPEG-TS, FLV): probing reads it at the
// top of the file, and so does this.
bool VideoDecoder::ReadToFirstPacket() {
  while (true) {
    const int result = av_read_frame(format_.get(), packet_.get());
    if (result < 0) break;  // no packet: nothing to take a reference from
    const bool ours = packet_->stream_index == stream_->index;
    av_packet_unref(packet_.get());
    if (ours) break;
  }
  mustReposition_ = true;
  return true;
}

bool VideoDecoder::ReadStreamParameters() { return format_ && ProbeStreams(*format_, error_); }

bool VideoDecoder::SelectFirstVideoStream() {
  if (!format_) return false;
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    AVStream* candidate = format_->streams[i];
    if (candidate->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !IsCoverPicture(*candidate)) {
      stream_ = candidate;
      SetAsideAllBut(static_cast<int>(i));
      return true;
    }
  }
  RecordVideoError(error_, kNoVideoStreamError);
  return false;
}

bool VideoDecoder::OpenCodec(int threads) {
  if (!stream_) return false;
  const AVCodec* decoder = avcodec_find_decoder(stream_->codecpar->codec_id);
  if (!decoder) {
    RecordVideoError(error_, "avcodec_find_decoder: no decoder for this stream");
    return false;
  }
  // Frames past the pixel limit, stated or not, meet max_pixels in the
  // decoder; huge ones within it get fewer frame threads.
  threads = DecoderThreadsWithinBudget(threads, {stream_->codecpar->width, stream_->codecpar->height});
  CodecContextPtr codec = OpenDecoder(*decoder, threads);
  // Frame threads that cannot be started (a low process limit) fail the
  // whole open; one thread needs none.
  if (!codec && threads != 1) codec = OpenDecoder(*decoder, 1);
  if (!codec) return false;
  codec_ = std::move(codec);
  return true;
}

CodecContextPtr VideoDecoder::OpenDecoder(const AVCodec& decoder, int threads) {
  CodecContextPtr codec(avcodec_alloc_context3(&decoder));
  int result = codec ? avcodec_parameters_to_context(codec.get(), stream_->codecpar) : AVERROR(ENOMEM);
  if (result < 0) {
    RecordVideoError(error_, FfmpegErrorMessage("avcodec_parameters_to_context", result));
    return nullptr;
  }
  codec->pkt_timebase = stream_->time_base;
  WatchForOversizedFrames();
  codec->max_pixels = kMaxDecodedPixels;
  codec->thread_count = threads;
  codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  // Pictures decoded without all their references never come out, so that a
  // frame reached by seeking is never a half-built one.
  codec->flags &= ~AV_CODEC_FLAG_OUTPUT_CORRUPT;
  damage_->Attach(*codec);
  result = avcodec_open2(codec.get(), &decoder, nullptr);
  if (result < 0) {
    RecordVideoError(error_, FfmpegErrorMessage("avcodec_open2", result));
    return nullptr;
  }
  return codec;
}

void VideoDecoder::CloseCodec() {
  codec_.reset();
  ResetPosition(false);
}

StreamTiming VideoDecoder::BaseTiming() const {
  StreamTiming timing;
  if (!stream_) return timing;
  if (stream_->time_base.num > 0 && stream_->time_base.den > 0) timing.timeBase = stream_->time_base;
  if (spacedStream_ != stream_) {
    spacedStream_ = stream_;
    evenRate_ = EvenSpacingRate(*stream_);
  }
  timing.frameRate = evenRate_.value_or(ChooseFrameRate(stream_->avg_frame_rate, stream_->r_frame_rate));
  return timing;
}

void VideoDecoder::ResetPosition(bool afterSeek) {
  draining_ = false;
  afterSeek_ = afterSeek;
  keySeen_ = false;
  cleanSinceSeek_ = false;
  clock_.Reset(BaseTiming().FrameInterval(), afterSeek ? FrameClock::Start::AfterSeek : FrameClock::Start::FromTop);
  if (!afterSeek) lastOffset_ = 0;
  waiting_.clear();
  lookahead_.Clear();
  dropAim_.reset();
  if (codec_) {
    avcodec_flush_buffers(codec_.get());
    codec_->skip_frame = AVDISCARD_DEFAULT;
  }
}

DecodeStatus VideoDecoder::Next(AVFrame& frame, int64_t& pts) {
  if (!codec_) return DecodeStatus::End;
  while (true) {
    if (HandOutWaiting(frame, pts)) return DecodeStatus::Frame;
    int result = avcodec_receive_frame(codec_.get(), &frame);
    if (result == 0) {
      ++framesDecoded_;
      const int64_t offset = OffsetOf(frame.pkt_pos);
      if (IsLeading(frame, offset)) {
        av_frame_unref(&frame);
        continue;
      }
      cleanSinceSeek_ = true;
      std::optional<int64_t> time = clock_.Place(frame, offset);
      if (time && waiting_.empty()) {
        pts = *time;
        NoteHandedOut(frame, pts);
        return DecodeStatus::Frame;
      }
      Wait(frame, time);
      continue;
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
      RecordVideoError(error_, FfmpegErrorMessage("avcodec_receive_frame", result));
    if (result != AVERROR(EAGAIN) || !ReadPacketIntoDecoder()) {
      if (GuessWaiting()) continue;
      NoteRefusedFrames();
      return DecodeStatus::End;
    }
  }
}

// Frames the pixel limit refused end the decode like the end of the file; the
// message says why.
void VideoDecoder::NoteRefusedFrames() {
  if (const std::optional<FrameSize> refused = RefusedFrameSize())
    if (auto problem = OversizedFrameProblem(*refused)) RecordVideoError(error_, *problem);
}

bool VideoDecoder::HandOutWaiting(AVFrame& frame, int64_t& pts) {
  if (waiting_.empty() || !waiting_.front().timed) return false;
  av_frame_move_ref(&frame, waiting_.front().frame.get());
  pts = waiting_.front().pts;
  waiting_.pop_front();
  NoteHandedOut(frame, pts);
  return true;
}

void VideoDecoder::NoteHandedOut(const AVFrame& frame, int64_t pts) {
  if (!dropAim_) return;
  if (frame.pts != pts) dropAimBroken_ = true;
  if (pts == *dropAim_) dropAimReached_ = true;
}

std::optional<int64_t> VideoDecoder::DropUnshownBefore(int64_t target) {
  EndDropPlan();
  if (!dropUnshown_ || !codec_ || timeline_ || draining_ || !DropsOnlyUnreferencedPictures(codec_->codec_id))
    return std::nullopt;
  if (mustReposition_ && !Rewind()) return std::nullopt;
  while (!lookahead_.Covers(target) && !lookahead_.Full()) {
    const int result = ReadStreamPacket(*packet_);
    if (result < 0) lookahead_.PushEnd(result);
    else lookahead_.Push(*packet_);
  }
  dropAim_ = lookahead_.MarkShownBefore(target);
  dropAimReached_ = dropAimBroken_ = false;
  return dropAim_;
}

void VideoDecoder::EndDropPlan() {
  lookahead_.Unmark();
  dropAim_.reset();
}

// Holds the frame back; a frame with its time gives the frames waiting
// before it theirs, one interval apart.
void VideoDecoder::Wait(AVFrame& frame, std::optional<int64_t> time) {
  if (time) {
    const int64_t count = static_cast<int64_t>(waiting_.size());
    for (int64_t i = 0; i < count; ++i) {
      waiting_[static_cast<size_t>(i)].pts = clock_.Before(*time, count - i);
      waiting_[static_cast<size_t>(i)].timed = true;
    }
  }
  Waiting held{MakeFrame(), time.value_or(AV_NOPTS_VALUE), time.has_value()};
  if (!held.frame) throw std::bad_alloc();
  av_frame_move_ref(held.frame.get(), &frame);
  waiting_.push_back(std::move(held));
  if (waiting_.size() >= kMaxWaitingFrames) GuessWaiting();
}

// Times the frames still waiting by the decoder's guesses; false when none wait.
bool VideoDecoder::GuessWaiting() {
  if (waiting_.empty() || waiting_.front().timed) return false;
  for (Waiting& held : waiting_) {
    held.pts = clock_.Guess(*held.frame, OffsetOf(held.frame->pkt_pos));
    held.timed = true;
  }
  return true;
}

// Feeds one packet of the stream (or, at the end, the drain signal); false
// once nothing is left to feed.
bool VideoDecoder::ReadPacketIntoDecoder() {
  if (draining_) return false;
  if (mustReposition_ && !Rewind()) return false;
  bool mayDrop = false;
  if (const int result = NextStreamPacket(*packet_, mayDrop); result < 0) {
    if (result != AVERROR_EOF) RecordVideoError(error_, FfmpegErrorMessage("av_read_frame", result));
    draining_ = true;
    codec_->skip_frame = AVDISCARD_DEFAULT;
    avcodec_send_packet(codec_.get(), nullptr);
    return true;
  }
  if (timeline_ && packet_->pos >= 0) {
    lastOffset_ = timeline_->OffsetAt(packet_->pos);
    timeline_->Restamp(*packet_);
  }
  if (afterSeek_ && !keySeen_) {
    keySeen_ = true;
    keyPts_ = PacketTime(*packet_);
    if (keyPts_ != AV_NOPTS_VALUE) keyPts_ += lastOffset_;
  }
  // Frame threads copy skip_frame when the packet is handed to one of them,
  // so each packet is decoded by its own setting.
  codec_->skip_frame = mayDrop ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
  // A damaged packet is skipped, as a sequential decode skips it; its
  // reason stays for a fetch that finds no frame.
  if (const int sent = avcodec_send_packet(codec_.get(), packet_.get()); sent < 0 && sent != AVERROR(EAGAIN))
    RecordVideoError(error_, FfmpegErrorMessage("avcodec_send_packet", sent));
  av_packet_unref(packet_.get());
  return true;
}

// The next packet of the stream: one read ahead, else one from the file.
int VideoDecoder::NextStreamPacket(AVPacket& packet, bool& mayDrop) {
  mayDrop = false;
  if (lookahead_.Take(packet, mayDrop)) return 0;
  if (const std::optional<int> end = lookahead_.TakeEnd()) return *end;
  return ReadStreamPacket(packet);
}

int VideoDecoder::ReadStreamPacket(AVPacket& packet) {
  while (true) {
    const int result = sharedReader_ ? sharedReader_->Read(packet) : av_read_frame(format_.get(), &packet);
    if (result < 0 || packet.stream_index == stream_->index) return result;
    // A stream the demuxer added since the open (MPEG-TS finds streams as
    // it reads) is set aside too, so that its packets are dropped early.
    Format()->streams[packet.stream_index]->discard = AVDISCARD_ALL;
    av_packet_unref(&packet);
  }
}

bool VideoDecoder::IsLeading(const AVFrame& frame, int64_t offset) const {
  if (!afterSeek_ || cleanSinceSeek_) return false;
  if ((frame.flags & AV_FRAME_FLAG_CORRUPT) != 0) return true;
  int64_t pts = OwnTime(frame);
  if (pts != AV_NOPTS_VALUE) pts += offset;
  return keySeen_ && keyPts_ != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE && pts < keyPts_;
}

bool VideoDecoder::SeekBefore(int64_t pts) {
  if (!Format() || !stream_) return false;
  if (timeline_ && !sharedReader_) return SeekToPosition(pts);
  int result = sharedReader_ ? sharedReader_->Seek(pts, AVSEEK_FLAG_BACKWARD)
                             : av_seek_frame(format_.get(), stream_->index, pts, AVSEEK_FLAG_BACKWARD);
  if (result < 0 && !sharedReader_)
    result = avformat_seek_file(format_.get(), stream_->index, INT64_MIN, pts, pts, 0);
  if (result < 0) {
    RecordVideoError(error_, FfmpegErrorMessage("av_seek_frame", result));
    return false;
  }
  mustReposition_ = false;
  ResetPosition(true);
  return true;
}

bool VideoDecoder::SeekToByte(int64_t pos) {
  if (!format_ || !stream_ || sharedReader_) return false;
  if (av_seek_frame(format_.get(), stream_->index, pos, AVSEEK_FLAG_BYTE) < 0) return false;
  mustReposition_ = false;
  ResetPosition(true);
  return true;
}

int VideoDecoder::ReadPacket(AVPacket& packet) {
  if (!Format() || !stream_) return AVERROR(EINVAL);
  if (mustReposition_ && !Rewind()) return AVERROR(EIO);
  return ReadStreamPacket(packet);
}

const AVPacket* VideoDecoder::PacketAhead(size_t i) {
  if (!Format() || !stream_ || (mustReposition_ && !Rewind())) return nullptr;
  while (lookahead_.Size() <= i && !lookahead_.End() && !lookahead_.Full()) {
    const int result = ReadStreamPacket(*packet_);
    if (result < 0) lookahead_.PushEnd(result);
    else lookahead_.Push(*packet_);
  }
  return lookahead_.At(i);
}

// On a continuous timeline the stream's own times repeat: the seek goes to
// the byte position of the keyframe the timeline names.
bool VideoDecoder::SeekToPosition(int64_t pts) {
  const StreamTimeline::Keyframe* key = timeline_->KeyframeAtOrBefore(pts);
  int result = 0;
  if (timeline_->ResetBeforeByteSeek()) result = av_seek_frame(format_.get(), stream_->index, 0, AVSEEK_FLAG_BACKWARD);
  if (result >= 0) result = av_seek_frame(format_.get(), stream_->index, key ? key->pos : 0, AVSEEK_FLAG_BYTE);
  if (result < 0) {
    error_ = FfmpegErrorMessage("av_seek_frame", result);
    return false;
  }
  lastOffset_ = key ? timeline_->OffsetAt(key->pos) : 0;
  mustReposition_ = false;
  ResetPosition(true);
  return true;
}

// A decoder opened on probed parameters takes them again rather than probing.
bool VideoDecoder::Rewind() {
  if (sharedReader_) {
    sharedReader_->Rewind();
    mustReposition_ = false;
    ResetPosition(false);
    return true;
  }
  int index = stream_ ? stream_->index : -1;
  FormatContextPtr reopened = OpenMediaInput(file_, error_, interrupt_);
  if (!reopened || (!adopted_ && !ProbeStreams(*reopened, error_))) return false;
  if (index < 0 || static_cast<unsigned>(index) >= reopened->nb_streams) return false;
  format_ = std::move(reopened);
  if (adopted_) {
    if (!AdoptStream(index, *adopted_)) return false;
  } else {
    stream_ = format_->streams[index];
    SetAsideAllBut(index);
  }
  mustReposition_ = false;
  ResetPosition(false);
  return true;
}

}  // namespace stillreel
