#pragma once
// How presentation times map to frame indexes. Frame k is the frame on screen
// at t0 + k / fps: the last frame whose presentation time is at or before
// t0 + (k + 1/2) / fps, where t0 is the first frame's presentation time and
// fps the stream's average frame rate as an exact fraction. All arithmetic is
// exact (128-bit intermediates), in the stream's time base.
#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

namespace stillreel {

struct StreamTiming {
  AVRational timeBase{1, 1};
  AVRational frameRate{25, 1};
  int64_t firstPts = 0;  // t0

  // The latest presentation time at which frame k is still the one on screen.
  int64_t SlotEnd(int64_t k) const;
  // The first index at which a frame of this presentation time is on screen
  // (0 for times at or before t0).
  int64_t SlotOf(int64_t pts) const;
  // One frame interval in time-base units (at least 1).
  int64_t FrameInterval() const;
  // The number of slots from t0 to a last frame at lastPts.
  int64_t CountThrough(int64_t lastPts) const { return SlotOf(lastPts) + 1; }
};

// The stream's average frame rate when it is usable, else its base rate, else
// 25 frames per second.
AVRational ChooseFrameRate(AVRational average, AVRational base);

}  // namespace stillreel
