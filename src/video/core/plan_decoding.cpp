#include "video/core/plan_decoding.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "video/core/decoder_share.h"
#include "video/core/deinterlacer.h"
#include "video/core/exact_frame_reader.h"
#include "video/core/frame_converter.h"
#include "video/core/plan_deal.h"
#include "video/core/video_decoder.h"

namespace stillreel {
namespace {

// Decodes one worker's frames in the order they are asked for. A worker that
// cannot open its decoder, or runs out of memory, hands its frames back to
// the asking thread, which then decodes them as it would without a plan.
class PlanWorker {
 public:
  PlanWorker(const PlanStream& stream, PlannedFrames& frames, std::vector<size_t> ids, int threads,
             std::shared_ptr<SharedDemuxer> shared)
      : stream_(stream), frames_(frames), ids_(std::move(ids)), threads_(threads), shared_(std::move(shared)) {}

  void Run() {
    size_t done = 0;
    try {
      if (OpenDecoder()) DecodeAll(done);
    } catch (const std::exception&) {  // out of memory, or a thread the decoder could not start
    }
    for (size_t i = done; i < ids_.size(); ++i) frames_.HandBack(ids_[i]);
  }

 private:
  bool OpenDecoder() {
    decoder_.SetInterruptFlag(&frames_.StopFlag());
    decoder_.SetTimeline(stream_.timeline);
    if (shared_) {
      decoder_.OpenShared(shared_, stream_.file);
      return decoder_.OpenCodec(threads_);
    }
    const bool opened = decoder_.OpenAdopting(stream_.file, stream_.streamIndex, *stream_.parameters) ||
                        // a stream the demuxer found only while probing: probed again
                        (decoder_.OpenContainer(stream_.file) && decoder_.ReadStreamParameters() &&
                         decoder_.SelectFirstVideoStream());
    return opened && decoder_.OpenCodec(threads_);
  }

  void DecodeAll(size_t& done) {
    ExactFrameReader reader(decoder_, stream_.timing, stream_.frameCount);
    DeinterlacedFetch deinterlaced;
    FrameConverter converter(stream_.shape, stream_.cell);
    for (; done < ids_.size(); ++done) {
      const size_t id = ids_[done];
      if (done > 0) frames_.ExpectAskedAfter(ids_[done - 1], id);  // see StartWorkers
      const AVFrame* picture = deinterlaced.Fetch(reader, frames_.SortedIndexes()[id]).frame;  // the count is known
      if (frames_.Stopping()) return;  // a decode cut short proves nothing
      if (!picture) {
        frames_.PublishFailure(id);
        continue;
      }
      if (!frames_.Admit(id, stream_.dibBytes)) return;
      if (converter.Convert(*picture)) frames_.Publish(id, converter.TakeDib(), deinterlaced.ShownFrameTime());
      else frames_.PublishFailure(id);
    }
  }

  const PlanStream& stream_;
  PlannedFrames& frames_;
  std::vector<size_t> ids_;
  int threads_;
  std::shared_ptr<SharedDemuxer> shared_;  // null: a demuxer of the worker's own
  VideoDecoder decoder_;
};

}  // namespace

PlanDecoding::PlanDecoding(const PlanStream& stream, std::vector<int64_t> turns, int64_t budgetBytes, int cores,
                           const std::vector<int64_t>& keyframes)
    : stream_(stream), frames_(std::move(turns), stream.frameCount, budgetBytes) {
  const int64_t framesInBudget = stream.dibBytes > 0 ? budgetBytes / stream.dibBytes : 0;
  try {
    StartWorkers(keyframes, framesInBudget, cores);
  } catch (...) {
    StopAndJoin();  // the destructor does not run for a constructor that throws
    throw;
  }
}

// The workers cannot deadlock with the asking thread only because three facts
// hold together (see planned_frames.h): the next turn's frame is always
// admitted; each worker settles its run in the order InAskedOrder gives, which
// DecodeAll keeps (checked in debug builds); and the asking thread takes a
// turn only once its frame is settled. A worker that skipped ahead could wait
// in Admit for room that only the frame it skipped would free.
//
// The workers the memory allows are the most the split may use, and their
// threads in all are shared out by work; where the split runs fewer workers
// (the waiting frames' budget), those few get the threads.
void PlanDecoding::StartWorkers(const std::vector<int64_t>& keyframes, int64_t framesInBudget, int cores) {
  const size_t frames = frames_.SortedIndexes().size();
  const FrameSize size{stream_.parameters->width, stream_.parameters->height};
  const DecoderShare share = ShareDecoders({size, frames, cores, WorkersMemoryBudget(size)});
  if (const std::optional<PlanDeal> deal = DealPlan(frames, share.workers, framesInBudget)) {
    StartRuns(DealtRuns(frames, *deal), keyframes, share.threads);
    return;
  }
  std::vector<std::vector<IndexRun>> runs;
  for (const IndexRun& run : JoinRunsSharingKeyframes(SplitPlan(frames, share.workers, framesInBudget).runs,
                                                      frames_.SortedIndexes(), keyframes))
    runs.push_back({run});
  StartRuns(runs, keyframes, share.threads);
}

// Each worker takes its runs' frames in the order they are asked for.
void PlanDecoding::StartRuns(const std::vector<std::vector<IndexRun>>& workerRuns,
                             const std::vector<int64_t>& keyframes, int threadsInAll) {
  std::vector<std::vector<size_t>> runs;  // all read before the first worker starts
  std::vector<int64_t> work;
  for (const std::vector<IndexRun>& own : workerRuns) {
    std::vector<size_t> ids;
    int64_t ownWork = 0;
    for (const IndexRun& run : own) {
      for (size_t id = run.begin; id < run.end; ++id) ids.push_back(id);
      ownWork += RunWork(run, frames_.SortedIndexes(), keyframes);
    }
    runs.push_back(frames_.InAskedOrder(std::move(ids)));
    work.push_back(ownWork);
  }
  const std::vector<int> threads = ThreadsByWork(work, threadsInAll);
  workers_.reserve(runs.size());
  for (size_t run : StartOrder(work)) {
    const std::vector<size_t>& ids = runs[run];
    try {
      workers_.emplace_back([this, ids, threads = threads[run]]() mutable {
        PlanWorker(stream_, frames_, std::move(ids), threads, stream_.shared).Run();
      });
    } catch (const std::system_error&) {
      for (size_t id : ids) frames_.HandBack(id);  // no thread: the asking thread decodes them
    }
  }
}

PlanDecoding::~PlanDecoding() { StopAndJoin(); }

void PlanDecoding::StopAndJoin() {
  frames_.Stop();
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
  workers_.clear();
}

}  // namespace stillreel
