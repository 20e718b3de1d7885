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
// A plan may go on with the frames of the plan before it (one of the same
// stream made by another frame count, nothing taken from it yet): the frames
// both want alike, and that the two counts cannot tell apart, stay with the
// workers of the plan before (ready, or decoded as they were to be); only the
// others are decoded by new workers. The plan before then hands out its
// frames in this plan's order of them, and its workers pass over the frames
// no longer wanted.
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

// The fetches the workers of every plan in this process have set out on: a
// measure of the work done, as VideoDecoder::FramesDecoded is of one decoder's.
int64_t PlannedFetchesSoFar();

class PlanDecoding {
 public:
  // keyframes: the frame indexes of the stream's keyframes as its index
  // gives them, ascending (empty when unknown). A run whose frames lie far
  // past their keyframes is given more decoder threads and starts first.
  // before: the plan this one takes the place of, to go on with where it
  // can (see above); null, or let go (stopped and joined) before any new
  // worker starts where it cannot.
  PlanDecoding(const PlanStream& stream, std::vector<int64_t> turns, int64_t budgetBytes, int cores,
               const std::vector<int64_t>& keyframes = {}, std::unique_ptr<PlanDecoding> before = nullptr);
  ~PlanDecoding();
  PlanDecoding(const PlanDecoding&) = delete;
  PlanDecoding& operator=(const PlanDecoding&) = delete;

  // The frame of the next turn (see PlannedFrames::Take).
  PlannedFrames::Taken Take(int64_t index);
  // With the workers of the plan gone on with.
  size_t WorkerCount() const { return workers_.size() + (carried_ ? carried_->WorkerCount() : 0); }
  // The frames the plan before hands out, ascending.
  const std::vector<int64_t>& CarriedIndexes() const { return carriedIndexes_; }

 private:
  std::unique_ptr<PlanDecoding> GoOnWith(std::unique_ptr<PlanDecoding> before, const std::vector<int64_t>& turns);
  std::vector<int64_t> TurnsLeft(std::vector<int64_t> turns) const;
  void StartWorkers(const std::vector<int64_t>& keyframes, int64_t framesInBudget, int cores);
  void StartRuns(const std::vector<std::vector<IndexRun>>& runs, const std::vector<int64_t>& keyframes,
                 int threadsInAll);
  void StartKeeping(std::vector<PositionedDecoder> kept, const std::vector<int64_t>& keyframes, size_t maxWorkers,
                    int threadsInAll);
  void StartWorker(std::vector<size_t> ids, int threads, PositionedDecoder own = {});
  void StopAndJoin();

  PlanStream stream_;
  std::vector<int64_t> carriedIndexes_;  // what carried_ hands out, ascending
  std::unique_ptr<PlanDecoding> carried_;  // the plan before, gone on with
  PlannedFrames frames_;  // the frames left to this plan's own workers
  std::vector<std::thread> workers_;
};

}  // namespace stillreel
