#pragma once
// One continuous timeline over a stream whose timestamps jump: two captures
// joined, or a recording whose clock restarted. A jump back in decode time is
// a discontinuity in any container; a jump forward only in formats FFmpeg
// flags AVFMT_TS_DISCONT (MPEG-TS and -PS, where captures are joined), since
// elsewhere a gap is real time (a held frame). After a discontinuity the
// timeline continues one frame interval after the packet before it, so the
// length is the real frame count and every frame has a time of its own.
//
// Building it reads every packet of the file (no decoding), so it is built
// only for a file that a cheap probe finds suspect. Times are in the stream's
// time base; a raw time maps to the timeline by the byte position of its
// packet, since raw times repeat.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "video/core/media_file.h"

struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace stillreel {

class StreamTimeline {
 public:
  struct Jump {
    int64_t fromPos = 0;  // packets at or after this byte position
    int64_t offset = 0;   // add this to their raw times
  };
  struct Keyframe {
    int64_t time = 0;  // on the timeline
    int64_t pos = 0;   // byte position to seek to: its packet's, or its Matroska cluster's
  };

  StreamTimeline(std::vector<Jump> jumps, std::vector<Keyframe> keyframes, int64_t lastTime, bool resetBeforeByteSeek)
      : jumps_(std::move(jumps)), keyframes_(std::move(keyframes)), lastTime_(lastTime),
        resetBeforeByteSeek_(resetBeforeByteSeek) {}
  // The presentation time of the frame decoded from the packet at a byte
  // position, for a stream whose packets carry no usable times of their own.
  struct Stamp {
    int64_t pos = 0;
    int64_t time = 0;
  };
  // A timeline of stamps (by position) alone; no jumps.
  StreamTimeline(std::vector<Stamp> stamps, std::vector<Keyframe> keyframes, int64_t lastTime)
      : keyframes_(std::move(keyframes)), stamps_(std::move(stamps)), lastTime_(lastTime) {}

  // What to add to the raw time of a packet (or of the frame decoded from it) at pos.
  int64_t OffsetAt(int64_t pos) const;
  // The last keyframe at or before a time of the timeline; null before the first.
  const Keyframe* KeyframeAtOrBefore(int64_t time) const;
  // Gives a packet of a stamped timeline its frame's time (and no decode
  // time, which the demuxer made up); leaves other packets alone.
  void Restamp(AVPacket& packet) const;
  // Every stamped frame's time, ascending; empty without stamps.
  std::vector<int64_t> StampedTimes() const;
  // The latest presentation time of the stream, on the timeline.
  int64_t LastTime() const { return lastTime_; }
  // The demuxer keeps its place in the file's structure across a byte seek
  // (Matroska): a seek by time must put it at a cluster boundary first.
  bool ResetBeforeByteSeek() const { return resetBeforeByteSeek_; }

 private:
  std::vector<Jump> jumps_;          // by position
  std::vector<Keyframe> keyframes_;  // by time
  std::vector<Stamp> stamps_;        // by position
  int64_t lastTime_ = 0;
  bool resetBeforeByteSeek_ = false;
};

// True when a few reads spread over the file show timestamps that jump (see
// above); cheap. Takes the demuxer of the job's one open of the file and the
// chosen stream (false when either is missing); moves the demuxer's position.
bool TimestampsMayJump(AVFormatContext* format, const AVStream* stream, const std::shared_ptr<const MediaFile>& file);

// True for a file in a format whose timestamps may restart (Matroska,
// MPEG-TS and -PS) that is small enough to read whole in a few milliseconds:
// its timeline is then looked for by reading it, whatever the probe says.
bool SmallEnoughToReadWhole(const AVFormatContext* format);

// Reads the whole file (the job's one open of it, or the file at path);
// null when its timestamps do not jump after all.
std::shared_ptr<const StreamTimeline> ScanTimeline(const std::shared_ptr<const MediaFile>& file, int streamIndex,
                                                   int64_t frameInterval);
std::shared_ptr<const StreamTimeline> ScanTimeline(const std::string& path, int streamIndex, int64_t frameInterval);

}  // namespace stillreel
