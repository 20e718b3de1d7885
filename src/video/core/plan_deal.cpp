#include "video/core/plan_deal.h"

#include <algorithm>
#include <cstddef>

namespace stillreel {
namespace {

// The ids of the sorted indexes grouped by the keyframe each follows (those
// before the first keyframe together, decoded from the start); each id alone
// where the keyframes are unknown.
std::vector<IndexRun> KeyframeIntervals(const std::vector<int64_t>& sortedIndexes,
                                        const std::vector<int64_t>& keyframes) {
  std::vector<IndexRun> intervals;
  ptrdiff_t lastSpan = -2;
  for (size_t id = 0; id < sortedIndexes.size(); ++id) {
    const ptrdiff_t span =
        std::upper_bound(keyframes.begin(), keyframes.end(), sortedIndexes[id]) - keyframes.begin() - 1;
    if (!keyframes.empty() && span == lastSpan) intervals.back().end = id + 1;
    else intervals.push_back(IndexRun{id, id + 1});
    lastSpan = span;
  }
  return intervals;
}

// A worker holds the chunk it decodes ahead of its turn while the others'
// chunks are taken: where whole intervals make chunks longer than the deal's,
// only as many workers as those chunks fit the budget deal out, since the
// others would only wait for room, holding their decoders (and a worker's
// threads do more than a waiting worker's).
size_t WorkersWithinBudget(const PlanDeal& deal, const std::vector<IndexRun>& chunks) {
  size_t longest = 0;
  for (const IndexRun& chunk : chunks) longest = std::max(longest, chunk.end - chunk.begin);
  if (longest <= deal.chunk || deal.workers <= 1) return deal.workers;
  const size_t waiting = deal.chunk * (deal.workers - 1);  // the frames the budget lets wait
  return std::clamp<size_t>(1 + waiting / longest, 1, deal.workers);
}

}  // namespace

std::optional<PlanDeal> DealPlan(size_t frames, int cores, int64_t framesInBudget) {
  const size_t most = std::min(frames, static_cast<size_t>(std::max(cores, 1)));
  const size_t contiguous = SplitPlan(frames, cores, framesInBudget).runs.size();
  if (most <= 1 || contiguous >= most) return std::nullopt;
  const auto inBudget = static_cast<size_t>(std::max<int64_t>(framesInBudget, 0));
  const size_t workers = std::min(most, inBudget + 1);
  if (workers <= contiguous || workers <= 1) return std::nullopt;
  const size_t evenShare = (frames + workers - 1) / workers;
  return PlanDeal{workers, std::clamp<size_t>(inBudget / (workers - 1), 1, evenShare)};
}

std::vector<std::vector<IndexRun>> DealtRuns(const std::vector<int64_t>& sortedIndexes,
                                             const std::vector<int64_t>& keyframes, const PlanDeal& deal) {
  if (deal.workers == 0 || deal.chunk == 0) return std::vector<std::vector<IndexRun>>(deal.workers);
  std::vector<IndexRun> chunks;
  IndexRun chunk{0, 0};
  for (const IndexRun& interval : KeyframeIntervals(sortedIndexes, keyframes)) {
    if (chunk.end > chunk.begin && interval.end - chunk.begin > deal.chunk) {
      chunks.push_back(chunk);
      chunk = IndexRun{interval.begin, interval.begin};
    }
    chunk.end = interval.end;
  }
  if (chunk.end > chunk.begin) chunks.push_back(chunk);
  std::vector<std::vector<IndexRun>> runs(WorkersWithinBudget(deal, chunks));
  for (size_t i = 0; i < chunks.size(); ++i) runs[i % runs.size()].push_back(chunks[i]);
  // Fewer chunks than workers: no worker opens a decoder for nothing.
  std::erase_if(runs, [](const std::vector<IndexRun>& own) { return own.empty(); });
  return runs;
}

}  // namespace stillreel
