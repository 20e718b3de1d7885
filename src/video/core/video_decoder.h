#pragma once
// One demuxer and one decoder over the first video stream of a file: frames
// come out one by one in presentation order, each with its presentation time.
// A decoder is used by one thread at a time; several decoders over the same
// file are independent of one another.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "common/ffmpeg/ffmpeg_handles.h"
#include "video/core/decode_damage_log.h"
#include "video/core/frame_clock.h"
#include "video/core/media_file.h"
#include "video/core/packet_lookahead.h"
#include "video/core/shared_demuxer.h"
#include "video/core/stream_timeline.h"
#include "video/core/stream_timing.h"

namespace stillreel {

enum class DecodeStatus { Frame, End };

// True when the decoder marks the frame as one a decode can start from (an
// IDR or a recovery point, an I-frame of the simpler codecs).
inline bool IsEntryPoint(const AVFrame& frame) { return frame.key_frame != 0; }
// True when the decoder flags the frame as damaged.
inline bool IsDamaged(const AVFrame& frame) {
  return (frame.flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame.decode_error_flags != 0;
}

class VideoDecoder {
 public:
  // Opens the container and reads its streams' parameters (the two halves,
  // then both): the file itself (opened here, once) or the job's one open of it.
  bool OpenContainer(const std::string& path);
  bool OpenContainer(std::shared_ptr<const MediaFile> file);
  bool OpenContainer(const std::string& path, int descriptor);  // MediaFile::Adopt
  bool ReadStreamParameters();
  bool Open(const std::string& path) { return OpenContainer(path) && ReadStreamParameters(); }
  // Another decoder of a file a decoder has probed: the container without
  // probing (which costs a file of many streams a decoder for each), its
  // stream streamIndex selected with the probed decoder's parameters. False
  // when the container shows no such stream. Reads the top of the file up to
  // the stream's first packet, as probing does, so that timestamps that wrap
  // are read alike; the first read after it follows a seek or a rewind.
  bool OpenAdopting(std::shared_ptr<const MediaFile> file, int streamIndex, const AVCodecParameters& parameters);
  // Another decoder of a file a decoder has probed, reading the demuxer that
  // the plan's decoders share (shared_demuxer.h) from a place of its own.
  void OpenShared(std::shared_ptr<SharedDemuxer> demuxer, std::shared_ptr<const MediaFile> file);
  // This decoder's demuxer made one that other decoders share (OpenShared),
  // which this one reads on from the top of the file; null, changing
  // nothing, where the container allows no sharing (SharedDemuxer::CanShare).
  std::shared_ptr<SharedDemuxer> ShareDemuxer();
  // While the flag is set, reading the file fails, so that a decode under way
  // ends soon; set before the container is opened. The flag must outlive the decoder.
  void SetInterruptFlag(const std::atomic<bool>* flag) { interrupt_ = flag; }
  // Picks the first video stream (cover pictures do not count).
  bool SelectFirstVideoStream();
  // Opens the stream's decoder with this many threads, or with one when the
  // threads cannot be had; false when no decoder for the stream exists or it
  // refuses the stream.
  bool OpenCodec(int threads);
  // Frees the decoder and its pictures (the container stays open); OpenCodec
  // opens it again.
  void CloseCodec();

  AVFormatContext* Format() const { return shared_ ? shared_->Format() : format_.get(); }
  AVStream* Stream() const { return stream_; }
  bool HasCodec() const { return codec_ != nullptr; }
  const std::string& LastError() const { return error_; }
  // How many damage lines (see decode_damage_log.h) the decoder has logged
  // since it was made; the count goes on across seeks and reopened decoders.
  int64_t DamageCount() const { return damage_->Count(); }
  // Before a fetch, so that a failed one reports its own cause only.
  void ForgetError() { error_.clear(); }
  // Frames the pixel limit refused (here or in a worker's decoder) as the
  // reason, when there are any.
  void NoteRefusedFrames();
  const std::string& Path() const;
  // The one open of the file, shared with every decoder opened on it.
  const std::shared_ptr<const MediaFile>& File() const { return file_; }
  // The time base and frame rate of the stream, with t0 left at 0: the step
  // of evenly spaced frames, else the container's average rate.
  StreamTiming BaseTiming() const;

  // The next frame in presentation order and its presentation time (stream
  // time base; see frame_clock.h). After a seek, frames shown before the
  // keyframe the seek landed on are dropped: they may lean on pictures from
  // before that keyframe.
  DecodeStatus Next(AVFrame& frame, int64_t& pts);

  // From now on, times are those of this continuous timeline (null: the
  // stream's own), and seeks go by its keyframes.
  void SetTimeline(std::shared_ptr<const StreamTimeline> timeline) { timeline_ = std::move(timeline); }
  const StreamTimeline* Timeline() const { return timeline_.get(); }
  std::shared_ptr<const StreamTimeline> SharedTimeline() const { return timeline_; }

  // Reads ahead the packets up to target (a time as Next gives them) and lets
  // the decoder drop the pictures shown before the latest frame at or before
  // it that no other picture refers to (see packet_lookahead.h); gives that
  // frame's time, or nothing where the codec, a timeline or the packets allow
  // no such plan, and everything is decoded. A seek or a rewind ends the plan.
  std::optional<int64_t> DropUnshownBefore(int64_t target);
  // True unless a plan is under way whose frame has not come out yet, or a
  // frame came out at another time than its own (the plan's times were then
  // not the frames'): the frames before a plan's frame prove nothing.
  bool DropPlanHeld() const { return !dropAim_ || (dropAimReached_ && !dropAimBroken_); }
  // Ends the plan: the packets read ahead go to the decoder whole.
  void EndDropPlan();
  // Off: no plan is made, every picture is decoded (a measure to compare with).
  void SetDropUnshown(bool drop) { dropUnshown_ = drop; }
  // Pictures the decoder has put out since it was made (a measure of the work done).
  int64_t FramesDecoded() const { return framesDecoded_; }

  // Moves to a keyframe at or before pts; false when the container refuses.
  bool SeekBefore(int64_t pts);
  // Moves to byte position pos, where the demuxer reads on from the next
  // unit it recognises; false when the container refuses, or the demuxer is
  // shared.
  bool SeekToByte(int64_t pos);
  // The stream's next packet as the demuxer gives it, for a look at the
  // packets that decodes nothing (a fetch after it seeks first): 0, or the
  // failed read's code (AVERROR_EOF at the end).
  int ReadPacket(AVPacket& packet);
  // The stream's packet i ahead of the decoder (0: the next one it takes),
  // read ahead and kept for it, so that the look moves nothing; null past the
  // end of the file or a failed read (see EndAhead), or once the packets read
  // ahead fill PacketLookahead's limits.
  const AVPacket* PacketAhead(size_t i);
  // The failed read after the packets read ahead (AVERROR_EOF at the end).
  std::optional<int> EndAhead() const { return lookahead_.End(); }
  // Back to the very start: reopens the container, so what follows is exactly
  // what a fresh sequential decode gives.
  bool Rewind();

 private:
  CodecContextPtr OpenDecoder(const AVCodec& decoder, int threads);
  bool ReadPacketIntoDecoder();
  int NextStreamPacket(AVPacket& packet, bool& mayDrop);
  int ReadStreamPacket(AVPacket& packet);
  void NoteHandedOut(const AVFrame& frame, int64_t pts);
  bool IsLeading(const AVFrame& frame, int64_t offset) const;
  int64_t OffsetOf(int64_t pos) const { return timeline_ && pos >= 0 ? timeline_->OffsetAt(pos) : lastOffset_; }
  bool SeekToPosition(int64_t pts);
  bool HandOutWaiting(AVFrame& frame, int64_t& pts);
  void Wait(AVFrame& frame, std::optional<int64_t> time);
  bool GuessWaiting();
  void ResetPosition(bool afterSeek);

  // A frame held back until its time is known (see FrameClock).
  struct Waiting {
    FramePtr frame;
    int64_t pts = AV_NOPTS_VALUE;
    bool timed = false;
  };

  bool AdoptStream(int index, const AVCodecParameters& parameters);
  void SetAsideAllBut(int index);
  bool ReadToFirstPacket();

  std::shared_ptr<const MediaFile> file_;
  CodecParametersPtr adopted_;  // the parameters taken from the probed decoder, when so opened
  bool mustReposition_ = false;  // after ReadToFirstPacket: the next read seeks or rewinds first
  const std::atomic<bool>* interrupt_ = nullptr;
  FormatContextPtr format_;
  std::shared_ptr<SharedDemuxer> shared_;  // read through sharedReader_ in place of format_, when set
  std::unique_ptr<SharedDemuxer::Reader> sharedReader_;
  AVStream* stream_ = nullptr;
  // Outlives codec_, whose frame threads log into it.
  std::unique_ptr<DecodeDamageLog> damage_ = std::make_unique<DecodeDamageLog>();
  CodecContextPtr codec_;
  PacketPtr packet_ = MakePacket();
  std::string error_;
  bool draining_ = false;
  bool afterSeek_ = false;
  bool keySeen_ = false;
  bool cleanSinceSeek_ = false;
  int64_t keyPts_ = 0;
  FrameClock clock_;
  std::deque<Waiting> waiting_;
  std::shared_ptr<const StreamTimeline> timeline_;
  int64_t lastOffset_ = 0;  // of the packet fed last
  PacketLookahead lookahead_;
  std::optional<int64_t> dropAim_;  // the frame the plan of drops leaves the latest before its target
  bool dropAimReached_ = false;
  bool dropAimBroken_ = false;
  bool dropUnshown_ = true;
  int64_t framesDecoded_ = 0;
  // The rate of evenly spaced frames (see even_spacing.h), found once per stream.
  mutable const AVStream* spacedStream_ = nullptr;
  mutable std::optional<AVRational> evenRate_;
};

}  // namespace stillreel
