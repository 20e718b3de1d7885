#include "video/core/frame_clock.h"

namespace stillreel {

void FrameClock::Reset(int64_t interval, Start start) {
  interval_ = interval;
  start_ = start;
  placed_ = false;
}

std::optional<int64_t> FrameClock::Place(const AVFrame& frame, int64_t offset) {
  if (frame.pts != AV_NOPTS_VALUE) {
    last_ = (frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts) + offset;
  } else if (placed_) {
    last_ += interval_;
  } else if (start_ == Start::FromTop) {
    // The very first frame of the stream: where it is unstamped, the time the
    // decoder guesses, else the start.
    last_ = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp + offset : 0;
  } else {
    return std::nullopt;
  }
  placed_ = true;
  return last_;
}

int64_t FrameClock::Guess(const AVFrame& frame, int64_t offset) {
  if (placed_) return last_ += interval_;
  if (frame.best_effort_timestamp == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  placed_ = true;
  return last_ = frame.best_effort_timestamp + offset;
}

}  // namespace stillreel
