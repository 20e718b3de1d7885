#include "video/core/plan_decoding.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>

#include "video/core/decoder_share.h"
#include "video/core/deinterlacer.h"
#include "video/core/exact_frame_reader.h"
#include "video/core/frame_converter.h"
#include "video/core/kept_decoders.h"
#include "video/core/plan_deal.h"
#include "video/core/video_decoder.h"

namespace stillreel {
namespace {

std::atomic<int64_t> plannedFetches{0};

// Decodes one worker's frames in the order they are asked for. A worker that
// cannot open its decoder, or runs out of memory, hands its frames back to
// the asking thread, which then decodes them as it would without a plan.
class PlanWorker {
 public:
  // own: a decoder a plan before left where it was (see kept_decoders.h), or
  // an empty one to open here.
  PlanWorker(const PlanStream& stream, PlannedFrames& frames, std::vector<size_t> ids, int threads,
             PositionedDecoder own = {})
      : stream_(stream), frames_(frames), ids_(std::move(ids)), threads_(threads), own_(std::move(own)) {}

  void Run() {
    LearnCount();
    size_t done = 0;
    try {
      if (own_.reader ? own_.decoder->HasCodec() : OpenDecoder()) DecodeAll(done);
    } catch (const std::exception&) {  // out of memory, or a thread the decoder could not start
    }
    for (size_t i = done; i < ids_.size(); ++i) frames_.HandBack(ids_[i]);
    if (done == ids_.size() && done > 0 && !frames_.Stopping()) KeepDecoder();
  }

 private:
  bool OpenDecoder() {
    own_.decoder = std::make_unique<VideoDecoder>();
    VideoDecoder& decoder = *own_.decoder;
    decoder.SetInterruptFlag(stream_.keep ? stream_.keep->StopFlag() : &frames_.StopFlag());
    decoder.SetTimeline(stream_.timeline);
    if (!OpenStream(decoder) || !decoder.OpenCodec(threads_)) return false;
    own_.reader = std::make_unique<ExactFrameReader>(decoder, stream_.timing, stream_.frameCount);
    own_.frameCount = stream_.frameCount;
    own_.threads = threads_;
    return true;
  }

  // A decoder kept from a plan of another frame count bounds its indexes by
  // this plan's; the neighbours its deinterlacer kept were read by the other.
  void LearnCount() {
    if (!own_.reader || own_.frameCount == stream_.frameCount) return;
    own_.reader->LearnFrameCount(stream_.frameCount);
    own_.deinterlaced.Forget();
    own_.frameCount = stream_.frameCount;
  }

  // The job's shared demuxer where there is one, else a demuxer of its own.
  bool OpenStream(VideoDecoder& decoder) {
    if (stream_.shared) {
      decoder.OpenShared(stream_.shared, stream_.file);
      return true;
    }
    return decoder.OpenAdopting(stream_.file, stream_.streamIndex, *stream_.parameters) ||
           // a stream the demuxer found only while probing: probed again
           (decoder.OpenContainer(stream_.file) && decoder.ReadStreamParameters() &&
            decoder.SelectFirstVideoStream());
  }

  void DecodeAll(size_t& done) {
    FrameConverter converter(stream_.shape, stream_.cell);
    for (; done < ids_.size(); ++done) {
      const size_t id = ids_[done];
      if (!frames_.Wanted(id)) continue;  // the plan gone on with asks for it no more
      if (done > 0) frames_.ExpectAskedAfter(ids_[done - 1], id);  // see StartWorkers
      const int64_t index = frames_.SortedIndexes()[id];
      own_.lastIndex = -1;  // until the fetch is whole
      plannedFetches.fetch_add(1, std::memory_order_relaxed);
      const AVFrame* picture = own_.deinterlaced.Fetch(*own_.reader, index).frame;  // the count is known
      if (frames_.Stopping()) return;  // a decode cut short proves nothing
      if (!picture) {
        frames_.PublishFailure(id);
        continue;
      }
      own_.lastIndex = index;
      if (!frames_.Admit(id, stream_.dibBytes)) {
        if (frames_.Stopping()) return;
        continue;  // no longer wanted
      }
      if (converter.Convert(*picture)) frames_.Publish(id, converter.TakeDib(), own_.deinterlaced.ShownFrameTime());
      else frames_.PublishFailure(id);
    }
  }

  // Left for the next plan, where the plan asks for it.
  void KeepDecoder() {
    if (stream_.keep && own_.lastIndex >= 0) stream_.keep->Keep(std::move(own_));
  }

  const PlanStream& stream_;
  PlannedFrames& frames_;
  std::vector<size_t> ids_;
  int threads_;
  PositionedDecoder own_;
};

}  // namespace

int64_t PlannedFetchesSoFar() { return plannedFetches.load(std::memory_order_relaxed); }

PlanDecoding::PlanDecoding(const PlanStream& stream, std::vector<int64_t> turns, int64_t budgetBytes, int cores,
                           const std::vector<int64_t>& keyframes, std::unique_ptr<PlanDecoding> before)
    : stream_(stream),
      carried_(GoOnWith(std::move(before), turns)),
      frames_(TurnsLeft(std::move(turns)), stream.frameCount, budgetBytes) {
  const int64_t framesInBudget = stream.dibBytes > 0 ? budgetBytes / stream.dibBytes : 0;
  try {
    StartWorkers(keyframes, framesInBudget, cores);
    // A frame too few for workers of its own, beside the plan gone on with:
    // the asking thread decodes it.
    if (workers_.empty())
      for (size_t id = 0; id < frames_.SortedIndexes().size(); ++id) frames_.HandBack(id);
  } catch (...) {
    StopAndJoin();  // the destructor does not run for a constructor that throws
    throw;
  }
}

// The frames the plan before goes on with: those it plans too, short of the
// last frame of the smaller count, whose deinterlaced picture leans on the
// frame after it, which only one of the counts has. Its budget stays its own,
// so while both run, up to twice the budget's frames may wait. The asking
// thread waits for one plan's next frame at a time, each plan's own next
// turn is always admitted and each worker keeps its asked order (Retarget
// checks it), so the facts of planned_frames.h hold in each plan.
std::unique_ptr<PlanDecoding> PlanDecoding::GoOnWith(std::unique_ptr<PlanDecoding> before,
                                                     const std::vector<int64_t>& turns) {
  if (!before || before->carried_ || before->stream_.dibBytes != stream_.dibBytes ||
      before->stream_.cell.width != stream_.cell.width || before->stream_.cell.height != stream_.cell.height)
    return nullptr;  // let go here
  const int64_t alike = std::min(before->stream_.frameCount, stream_.frameCount) - 1;
  const std::vector<int64_t>& had = before->frames_.SortedIndexes();
  std::vector<int64_t> carriedTurns;
  for (int64_t index : turns)
    if (index >= 0 && index < alike && std::binary_search(had.begin(), had.end(), index))
      carriedTurns.push_back(index);
  // Only where the plan before holds most of this plan's frames: its workers
  // on the frames no longer wanted run on until their decodes end, beside
  // this plan's, which costs more than a few carried frames save (the count
  // is mostly known within milliseconds of the start).
  if (carriedTurns.empty() || carriedTurns.size() * 2 <= turns.size() || !before->frames_.Retarget(carriedTurns))
    return nullptr;
  carriedIndexes_ = std::move(carriedTurns);
  std::sort(carriedIndexes_.begin(), carriedIndexes_.end());
  carriedIndexes_.erase(std::unique(carriedIndexes_.begin(), carriedIndexes_.end()), carriedIndexes_.end());
  return before;
}

std::vector<int64_t> PlanDecoding::TurnsLeft(std::vector<int64_t> turns) const {
  std::erase_if(turns, [this](int64_t index) {
    return std::binary_search(carriedIndexes_.begin(), carriedIndexes_.end(), index);
  });
  return turns;
}

PlannedFrames::Taken PlanDecoding::Take(int64_t index) {
  if (carried_ && std::binary_search(carriedIndexes_.begin(), carriedIndexes_.end(), index))
    return carried_->Take(index);
  return frames_.Take(index);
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
  if (stream_.keep) {
    std::vector<PositionedDecoder> kept = stream_.keep->TakeAll();
    stream_.keep->Resume();  // the plan before has joined
    if (!kept.empty()) {
      StartKeeping(std::move(kept), keyframes, static_cast<size_t>(std::max(share.workers, 1)), share.threads);
      return;
    }
  }
  if (const std::optional<PlanDeal> deal = DealPlan(frames, share.workers, framesInBudget)) {
    StartRuns(DealtRuns(frames_.SortedIndexes(), keyframes, *deal), keyframes, share.threads);
    return;
  }
  std::vector<std::vector<IndexRun>> runs;
  for (const IndexRun& run : JoinRunsSharingKeyframes(SplitPlan(frames, share.workers, framesInBudget).runs,
                                                      frames_.SortedIndexes(), keyframes))
    runs.push_back({run});
  // A plan that keeps its decoders gives a single frame its worker too.
  if (runs.empty() && stream_.keep && frames > 0) runs.push_back({IndexRun{0, frames}});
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
  workers_.reserve(workers_.size() + runs.size());
  for (size_t run : StartOrder(work)) StartWorker(runs[run], threads[run]);
}

void PlanDecoding::StartWorker(std::vector<size_t> ids, int threads, PositionedDecoder own) {
  try {
    workers_.emplace_back([this, ids, threads, own = std::make_shared<PositionedDecoder>(std::move(own))]() mutable {
      PlanWorker(stream_, frames_, std::move(ids), threads, std::move(*own)).Run();
    });
  } catch (const std::system_error&) {
    for (size_t id : ids) frames_.HandBack(id);  // no thread: the asking thread decodes them
  }
}

// A plan after one that kept its decoders: frames that a kept decoder
// reaches by decoding on go to it; the rest go to whichever worker would be
// done with them soonest, a kept decoder whose own frames are done or a new
// one, with no more workers than a plan of all the frames would start
// (ShareAmongKept; maxWorkers, as the memory allows), so that no more
// decoders are held at once. New decoders get the threads the kept ones
// leave of threadsInAll, one each at least.
void PlanDecoding::StartKeeping(std::vector<PositionedDecoder> kept, const std::vector<int64_t>& keyframes,
                                size_t maxWorkers, int threadsInAll) {
  const std::vector<int64_t>& sorted = frames_.SortedIndexes();
  KeptShare share = ShareAmongKept(sorted, frames_.InAskedOrder(0, sorted.size()), kept, keyframes,
                                   stream_.frameCount, std::max<size_t>(1, std::min(sorted.size(), maxWorkers)));
  int busy = 0;  // the threads the kept decoders run
  for (size_t d = 0; d < kept.size(); ++d) {
    if (share.kept[d].empty()) continue;
    busy += kept[d].threads;
    const int threads = kept[d].threads;
    StartWorker(frames_.InAskedOrder(std::move(share.kept[d])), threads, std::move(kept[d]));
  }
  kept.clear();  // the decoders no frame needs
  if (share.fresh.empty()) return;
  std::vector<int64_t> work;
  for (const std::vector<size_t>& ids : share.fresh) {
    std::vector<size_t> ascending = ids;
    std::sort(ascending.begin(), ascending.end());
    int64_t ownWork = 0;
    for (size_t id : ascending) ownWork += RunWork(IndexRun{id, id + 1}, sorted, keyframes);
    work.push_back(ownWork);
  }
  const int freshThreads = std::max(threadsInAll - busy, static_cast<int>(share.fresh.size()));
  const std::vector<int> threads = ThreadsByWork(work, freshThreads);
  for (size_t run : StartOrder(work)) StartWorker(frames_.InAskedOrder(share.fresh[run]), threads[run]);
}

PlanDecoding::~PlanDecoding() {
  if (carried_) carried_->frames_.Stop();  // both plans' workers stop at once; carried_ joins its own
  StopAndJoin();
}

void PlanDecoding::StopAndJoin() {
  frames_.Stop();
  if (stream_.keep) stream_.keep->Stop();
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
  workers_.clear();
}

}  // namespace stillreel
