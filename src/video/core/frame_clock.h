#pragma once
// The presentation time of each frame a decoder hands out, in presentation
// order. A frame that carries its own timestamp takes the decoder's
// best-effort time for it. A frame that carries none (program streams stamp
// only the first frame that starts in each pack) takes one frame interval
// after the frame before it; right after a seek, where there is no frame
// before, it waits for the next frame that carries one and takes one interval
// per frame before that. So a frame's time never depends on where the decode
// started: the frame-level guesses FFmpeg makes from the demuxer's decode
// times do, after a seek.
#include <cstdint>
#include <optional>

extern "C" {
#include <libavutil/frame.h>
}

namespace stillreel {

class FrameClock {
 public:
  // From the top of the stream, or right after a seek.
  enum class Start { FromTop, AfterSeek };
  void Reset(int64_t interval, Start start);

  // The frame's time; none while it has to wait for a later frame's. A
  // stamped frame's own time moves by offset onto a continuous timeline (see
  // stream_timeline.h); unstamped frames continue from the one before.
  std::optional<int64_t> Place(const AVFrame& frame, int64_t offset = 0);
  // The time of a waiting frame `framesBefore` frames before one placed at `time`.
  int64_t Before(int64_t time, int64_t framesBefore) const { return time - framesBefore * interval_; }
  // A waiting frame that no later frame will place: the decoder's guess, and
  // the frames after it continue from there.
  int64_t Guess(const AVFrame& frame, int64_t offset = 0);

 private:
  int64_t interval_ = 1;
  Start start_ = Start::FromTop;
  bool placed_ = false;  // a frame has been placed since the reset
  int64_t last_ = 0;     // the time of the frame placed last
};

}  // namespace stillreel
