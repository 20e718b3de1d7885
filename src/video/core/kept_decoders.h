#pragma once
// Decoders a plan's workers leave behind, each where its last frame left it,
// so that the next plan's frames that lie just after one of them are reached
// by decoding on instead of by a seek and a decode from the keyframe. A
// search near frames just fetched (the frames around a sheet's blank cells)
// then costs the frames between, not a second decode of each group of
// pictures.
//
// Which decoder fetches a frame changes only the work: a reader seeks
// whenever decoding on would not reach its target exactly, so its frames are
// byte for byte those of a fresh decoder.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "video/core/deinterlacer.h"
#include "video/core/exact_frame_reader.h"
#include "video/core/video_decoder.h"

namespace stillreel {

// A worker's decoder with its reader (which holds the position) and the
// deinterlacer's neighbours, moved as one.
struct PositionedDecoder {
  std::unique_ptr<VideoDecoder> decoder;
  std::unique_ptr<ExactFrameReader> reader;
  DeinterlacedFetch deinterlaced;
  int64_t lastIndex = -1;   // the frame it gave last
  int64_t frameCount = 0;   // the count its reader goes by
  int threads = 1;
};

// The decoders of a plan that keeps them read the file under the pool's stop
// flag, which outlives them: a plan's own flag ends with the plan.
class KeptDecoders {
 public:
  const std::atomic<bool>* StopFlag() const { return &stop_; }
  // The plan under way stops: reads fail at once. Resume before the next
  // plan's workers start (the plan before them joined).
  void Stop() { stop_ = true; }
  void Resume() { stop_ = false; }
  // From a worker that settled every frame of its run (any thread).
  void Keep(PositionedDecoder decoder);
  // Every decoder kept so far; the pool is then empty.
  std::vector<PositionedDecoder> TakeAll();
  void Clear() { TakeAll(); }

 private:
  std::atomic<bool> stop_{false};  // declared first: outlives the decoders
  std::mutex mutex_;
  std::vector<PositionedDecoder> kept_;
};

// For each of the ascending indexes: the decoder (its position in kept) that
// reaches it by decoding on, the one whose last frame lies latest at or before
// it with no keyframe between (keyframes ascending; when empty, any at or
// before it); nothing when none does. Decoders of another frame count are
// never chosen.
std::vector<std::optional<size_t>> DecodersGoingOnTo(const std::vector<int64_t>& indexes,
                                                     const std::vector<PositionedDecoder>& kept,
                                                     const std::vector<int64_t>& keyframes, int64_t frameCount);

// The frames of a plan shared out among the kept decoders and new ones.
// order: the positions into indexes (ascending, distinct) in the order the
// frames are first asked for. Each frame goes, in that order, to its kept
// decoder (DecodersGoingOnTo); a frame no kept decoder goes on to goes to the
// worker that would be done with it soonest, counting the frames each has to
// decode (from its last frame within the same keyframe's pictures, else from
// the frame's keyframe): a kept decoder with none of its own frames still to
// come, an earlier new one, or a new one while fewer than maxWorkers work.
// Every worker's frames stay in the asked order.
struct KeptShare {
  std::vector<std::vector<size_t>> kept;   // per kept decoder (empty: let go)
  std::vector<std::vector<size_t>> fresh;  // per new decoder
};
KeptShare ShareAmongKept(const std::vector<int64_t>& indexes, const std::vector<size_t>& order,
                         const std::vector<PositionedDecoder>& kept, const std::vector<int64_t>& keyframes,
                         int64_t frameCount, size_t maxWorkers);

}  // namespace stillreel
