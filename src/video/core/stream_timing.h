#pragma once
// How presentation times map to frame indexes. Frame k is the frame on screen
// at t0 + k / fps: the last frame whose presentation time is at or before
// t0 + (k + 1/2) / fps, where t0 is the first frame's presentation time and
// fps the stream's average frame rate as an exact fraction. All arithmetic is
// exact (128-bit intermediates), in the stream's time base.
//
// A stream whose frames are not evenly spaced carries every frame's time
// (frame_times.h): frame k is then the k-th frame in presentation order, and
// the rate only times frames that carry no timestamp.
#include <cstdint>
#include <memory>
#include <optional>

#include "video/core/avi_types.h"
#include "video/core/frame_times.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace stillreel {

struct StreamTiming {
  AVRational timeBase{1, 1};
  AVRational frameRate{25, 1};
  int64_t firstPts = 0;  // t0
  // Where the file starts as players count its time (file_start.h), at or
  // before t0: the times shown count from here, the slots from t0. Unset:
  // the file starts with its video.
  std::optional<int64_t> fileStartPts{};
  int64_t FileStart() const { return fileStartPts.value_or(firstPts); }
  std::shared_ptr<const FrameTimes> frames;  // every frame's time, when not evenly spaced

  // The latest presentation time at which frame k is still the one on screen.
  int64_t SlotEnd(int64_t k) const;
  // The first index at which a frame of this presentation time is on screen
  // (0 for times at or before t0).
  int64_t SlotOf(int64_t pts) const;
  // One frame interval in time-base units (at least 1).
  int64_t FrameInterval() const;
  // The number of slots from t0 to a last frame at lastPts.
  int64_t CountThrough(int64_t lastPts) const { return SlotOf(lastPts) + 1; }

  // The frame on screen at position after the file's start is the last one
  // starting at or before this presentation time: the instant itself plus a
  // microsecond, so that a frame whose stamp lands a hair after the instant
  // (a time base that cannot hold it exactly) counts as at it. Never before
  // t0: an instant before the first frame shows the first frame.
  int64_t LatestStartFor(const StreamTime& position) const;
  // True when position after the file's start lies at or after endPts.
  bool AtOrPast(const StreamTime& position, int64_t endPts) const;
  // A presentation time as the time after t0.
  StreamTime SinceStart(int64_t pts) const { return {pts - firstPts, timeBase.num, timeBase.den}; }
  // A presentation time as the time after the file's start: the time shown.
  StreamTime SinceFileStart(int64_t pts) const { return {pts - FileStart(), timeBase.num, timeBase.den}; }
};

// True for a position before the start of any stream (below zero seconds).
bool IsBeforeStart(const StreamTime& position);

// The stream's average frame rate when it is usable, else its base rate, else
// 25 frames per second.
AVRational ChooseFrameRate(AVRational average, AVRational base);
// False when ChooseFrameRate has only its stand-in of 25 to give.
bool StatesFrameRate(AVRational average, AVRational base);

}  // namespace stillreel
