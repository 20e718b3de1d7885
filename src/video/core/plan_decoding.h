#pragma once
// Decodes the frames of a plan on worker threads. Each worker reads the job's
// one open of the file, through the job's demuxer that the workers share
// where the container allows it (shared_demuxer.h), else with its own demuxer (taking
// the stream's parameters from the probed one, without probing again), and
// its own decoder, takes one contiguous run of the
// plan's sorted indexes (see plan_split.h), fetches them exactly with its own
// ExactFrameReader and converts them with its own FrameConverter, so its
// frames are byte for byte those of the single-threaded path (at the cell
// size when one is set, so the budget counts the frames as they are held). The frames meet
// the asking thread in PlannedFrames.
//
// The destructor stops the workers (a decode under way is cut short) and
// joins them: no worker outlives the object.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "video/core/frame_converter.h"
#include "video/core/kept_decoders.h"
#include "video/core/media_file.h"
#include "video/core/picture_shape.h"
#include "video/core/plan_split.h"
#include "video/core/shared_demuxer.h"
#include "video/core/planned_frames.h"
#include "video/core/stream_timeline.h"
#include "video/core/stream_timing.h"

namespace stillreel {

// What a worker needs to decode the stream exactly as the opened file does.
struct PlanStream {
  std::shared_ptr<const MediaFile> file;
  int streamIndex = 0;
  std::shared_ptr<const AVCodecParameters> parameters;  // the probed stream's
  StreamTiming timing;
  int64_t frameCount = 0;
  PictureShape shape;
  CellSize cell;         // the size the frames leave at; unset: the displayed size
  int64_t dibBytes = 0;  // one frame's packed DIB as handed out, header included
  std::shared_ptr<const StreamTimeline> timeline;  // null where the stream's own times hold
  // The demuxer the workers share (shared_demuxer.h); null: each opens its own.
  std::shared_ptr<SharedDemuxer> shared;
  // Where the workers leave their decoders for the next plan, and take the
  // ones the plan before left (see kept_decoders.h); null: nothing is kept.
  KeptDecoders* keep = nullptr;
};

class PlanDecoding {
 public:
  // keyframes: the frame indexes of the stream's keyframes as its index
  // gives them, ascending (empty when unknown). A run whose frames lie far
  // past their keyframes is given more decoder threads and starts first.
  PlanDecoding(const PlanStream& stream, std::vector<int64_t> turns, int64_t budgetBytes, int cores,
               const std::vector<int64_t>& keyframes = {});
  ~PlanDecoding();
  PlanDecoding(const PlanDecoding&) = delete;
  PlanDecoding& operator=(const PlanDecoding&) = delete;

  // The frame of the next turn (see PlannedFrames::Take).
  PlannedFrames::Taken Take(int64_t index) { return frames_.Take(index); }
  size_t WorkerCount() const { return workers_.size(); }

 private:
  void StartWorkers(const std::vector<int64_t>& keyframes, int64_t framesInBudget, int cores);
  void StartRuns(const std::vector<std::vector<IndexRun>>& runs, const std::vector<int64_t>& keyframes,
                 int threadsInAll);
  void StartKeeping(std::vector<PositionedDecoder> kept, const std::vector<int64_t>& keyframes, size_t maxWorkers,
                    int threadsInAll);
  void StartWorker(std::vector<size_t> ids, int threads, PositionedDecoder own = {});
  void StopAndJoin();

  PlanStream stream_;
  PlannedFrames frames_;
  std::vector<std::thread> workers_;
};

}  // namespace stillreel
