#include "video/core/plan_deal.h"

#include <algorithm>

namespace stillreel {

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

std::vector<std::vector<IndexRun>> DealtRuns(size_t frames, const PlanDeal& deal) {
  std::vector<std::vector<IndexRun>> runs(deal.workers);
  if (deal.workers == 0 || deal.chunk == 0) return runs;
  size_t worker = 0;
  for (size_t begin = 0; begin < frames; begin += deal.chunk) {
    runs[worker].push_back(IndexRun{begin, std::min(frames, begin + deal.chunk)});
    worker = (worker + 1) % deal.workers;
  }
  return runs;
}

}  // namespace stillreel
