#pragma once
// The presentation time of every frame of a stream whose frames are not
// evenly spaced (phone and screen recordings, edited clips), in presentation
// order: frame k is the k-th frame a sequential decode gives, whatever the
// stream's stated rate. Evenly spaced streams have none: their indexes follow
// the rate (stream_timing.h).
//
// The list comes from one read of every packet of the file (no decoding), so
// it is made only for a file a cheap look finds unevenly spaced: MP4's index
// of every frame, or in Matroska and WebM the packets after a few points
// spread over the file. Times are in the stream's time base.
#include <cstdint>
#include <memory>
#include <vector>

#include "video/core/media_file.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace stillreel {

class FrameTimes {
 public:
  // times ascending, at least one; end where the last frame stops. Two frames
  // stamped alike (a muxer's fault) both count, and the later is the one on
  // screen at their time: an index of either gives it.
  FrameTimes(std::vector<int64_t> times, int64_t end) : times_(std::move(times)), end_(end) {}

  int64_t Count() const { return static_cast<int64_t>(times_.size()); }
  int64_t TimeOf(int64_t k) const;
  int64_t End() const { return end_; }
  // The last frame starting at or before pts (0 for a time before the first);
  // of frames stamped alike, the first index.
  int64_t IndexShownAt(int64_t pts) const;
  // The latest time at which frame k is still the one on screen.
  int64_t LastInstantOf(int64_t k) const;
  // The frame whose start is nearest the first frame's start plus sinceFirst
  // (exactly, in any time base), the earlier of two as near.
  int64_t Nearest(int64_t sinceFirstTicks, AVRational unit, AVRational timeBase) const;

 private:
  std::vector<int64_t> times_;
  int64_t end_ = 0;
};

// True when every step between neighbouring times lies within a tick of the
// stream's frame interval (timestamps rounded to the time base, as
// Matroska's whole milliseconds are).
bool EvenlySpaced(const std::vector<int64_t>& ascending, AVRational timeBase, AVRational frameRate);

// True when a cheap look shows frames that are not evenly spaced at the
// stream's rate; moves the demuxer's position.
bool SpacingMayVary(AVFormatContext& format, AVStream& stream, AVRational frameRate);

// Every frame's time from a read of every packet of the stream, from the
// first frame a decode gives (at firstPts) on; null when a packet carries no
// time, or the frames turn out evenly spaced after all.
std::shared_ptr<const FrameTimes> ScanFrameTimes(const std::shared_ptr<const MediaFile>& file, int streamIndex,
                                                 AVRational frameRate, int64_t firstPts);

}  // namespace stillreel
