/*
 * Works out, by arithmetic alone, how a plan's sorted frames are divided into runs and how many
 * decoder threads each run gets. SplitPlan cuts equal runs by count; RunWork then prices a run in
 * decoded frames, and JoinRunsSharingKeyframes uses those prices to merge neighbours.
 * ThreadsByWork and StartOrder take such prices as plain numbers, one per run, and answer by run
 * position. No state is kept between calls.
 */
#include "video/core/plan_split.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace stillreel {
namespace {

int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// The most workers whose runs, all but the first, fit the budget together.
int64_t WorkersForBudget(int64_t frames, int64_t maxWorkers, int64_t framesInBudget) {
  int64_t workers = 1;
  // Tries every count instead of stopping at the first misfit, as rounding up makes the need rise
  // and fall: 10 frames with a budget of 8 fit 3 workers (2 x 4), not 4 (3 x 3), but again 5 (4 x
  // 2).
  for (int64_t w = 2; w <= maxWorkers; ++w)
    if ((w - 1) * CeilDiv(frames, w) <= framesInBudget) workers = w;
  return workers;
}

}  // namespace

PlanSplit SplitPlan(size_t frames, int cores, int64_t framesInBudget) {
  PlanSplit split;
  if (frames <= 1) return split;
  const int64_t total = static_cast<int64_t>(frames);
  const int64_t usableCores = std::max(cores, 1);
  const int64_t workers = WorkersForBudget(total, std::min(total, usableCores), framesInBudget);
  split.decoderThreads = static_cast<int>(std::clamp<int64_t>(usableCores / workers, 1, kMaxWorkerDecoderThreads));
  // The first `extra` runs take one frame more, so 10 frames for 4 workers give 3, 3, 2 and 2.
  const int64_t base = total / workers, extra = total % workers;
  size_t begin = 0;
  for (int64_t worker = 0; worker < workers; ++worker) {
    const size_t size = static_cast<size_t>(base + (worker < extra ? 1 : 0));
    split.runs.push_back(IndexRun{begin, begin + size});
    begin += size;
  }
  return split;
}

int64_t RunWork(const IndexRun& run, const std::vector<int64_t>& sortedIndexes, const std::vector<int64_t>& keyframes) {
  int64_t work = 0;
  int64_t decodedTo = -1;  // the last frame the run has decoded through so far
  for (size_t id = run.begin; id < run.end && id < sortedIndexes.size(); ++id) {
    const int64_t index = sortedIndexes[id];
    auto after = std::upper_bound(keyframes.begin(), keyframes.end(), index);
    // With no keyframe at or before the index, the frame counts as its own start and costs 1.
    const int64_t keyframe = after == keyframes.begin() ? index : *(after - 1);
    // Decoding restarts only at a keyframe past the last decoded frame. With keyframes 0 and 50,
    // frames 10, 20 and 60 cost 11 + 10 + 11 = 32.
    const int64_t from = keyframe > decodedTo ? keyframe : decodedTo + 1;
    work += std::max<int64_t>(index - from, 0) + 1;
    decodedTo = index;
  }
  return work;
}

std::vector<IndexRun> JoinRunsSharingKeyframes(const std::vector<IndexRun>& runs,
                                               const std::vector<int64_t>& sortedIndexes,
                                               const std::vector<int64_t>& keyframes) {
  if (keyframes.empty()) return runs;
  // The position of the keyframe the index follows; -1 before the first one.
  const auto spanOf = [&](int64_t index) {
    return std::upper_bound(keyframes.begin(), keyframes.end(), index) - keyframes.begin() - 1;
  };
  // The limit is taken from the runs as given, so joining never raises it, even when several runs
  // merge into one.
  int64_t longest = 0;
  for (const IndexRun& run : runs) longest = std::max(longest, RunWork(run, sortedIndexes, keyframes));
  std::vector<IndexRun> joined;
  for (const IndexRun& run : runs) {
    if (!joined.empty() && run.begin == joined.back().end && run.end > run.begin && run.end <= sortedIndexes.size() &&
        joined.back().end > joined.back().begin) {
      const auto span = spanOf(sortedIndexes[joined.back().end - 1]);
      const IndexRun both{joined.back().begin, run.end};
      if (span >= 0 && span == spanOf(sortedIndexes[run.begin]) && RunWork(both, sortedIndexes, keyframes) <= longest) {
        joined.back() = both;
        continue;
      }
    }
    joined.push_back(run);
  }
  return joined;
}

std::vector<int> ThreadsByWork(const std::vector<int64_t>& work, int cores) {
  std::vector<int> threads(work.size(), 1);
  // Zero or negative when there are as many runs as cores or more; each run then keeps its single
  // thread.
  int64_t spare = int64_t{std::max(cores, 1)} - static_cast<int64_t>(work.size());
  for (; spare > 0; --spare) {
    size_t best = work.size();
    for (size_t i = 0; i < work.size(); ++i) {
      if (threads[i] >= kMaxWorkerDecoderThreads) continue;
      // work[i] / threads[i] > work[best] / threads[best], without division.
      const int64_t load = std::max<int64_t>(work[i], 1);
      // The strict comparison leaves ties with the earlier run.
      if (best == work.size() || load * threads[best] > std::max<int64_t>(work[best], 1) * threads[i]) best = i;
    }
    if (best == work.size()) break;  // every run at the most threads
    ++threads[best];
  }
  return threads;
}

std::vector<size_t> StartOrder(const std::vector<int64_t>& work) {
  std::vector<size_t> order(work.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return work[a] > work[b]; });
  return order;
}

// The cores this process may run on: a process confined to some cores (taskset,
// a container's cpuset) counts only those.
int MachineCores() {
  int cores = static_cast<int>(std::thread::hardware_concurrency());
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // If the affinity can't be read, the hardware count stands; that count may itself be 0 when
  // unknown, hence the final floor of 1.
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    cores = cores > 0 ? std::min(cores, CPU_COUNT(&allowed)) : CPU_COUNT(&allowed);
  return std::max(1, cores);
}

int DecoderThreadCount() { return ShareDecoders({FrameSize{}, 1, MachineCores(), 0}).threads; }

}  // namespace stillreel
