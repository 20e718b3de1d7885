#pragma once
// Big sheets whose frames would not fit the memory budget as contiguous runs
// (see plan_split.h): the asking thread paints each frame as it takes it and
// lets it go, in order, so what the budget has to hold is only the frames
// decoded ahead of their turn. Dealing the sorted frames out in chunks of
// neighbours, worker after worker in turn, keeps that to the chunks the other
// workers hold next, so as many workers run as those chunks fit, each still
// reaching the neighbours within its chunk by decoding on.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "video/core/plan_split.h"

namespace stillreel {

struct PlanDeal {
  size_t workers = 0;
  size_t chunk = 0;  // neighbouring frames a worker takes at a time
};

// The deal of `frames` sorted frames on `cores` cores when `framesInBudget`
// decoded frames may wait: workers - 1 chunks fit the budget, as many
// workers as frames and cores allow, and the chunks as long as the budget
// lets them be. Nothing when contiguous runs (SplitPlan) already give every
// worker the frames and cores allow, or dealing gives no more workers.
std::optional<PlanDeal> DealPlan(size_t frames, int cores, int64_t framesInBudget);

// Each worker's chunks, in order: chunk i goes to worker i mod workers.
// sortedIndexes: the plan's distinct indexes; keyframes: the stream's
// keyframe indexes, ascending, empty when unknown. Where they are known a
// chunk is made of whole keyframe intervals (the frames that follow one
// keyframe), as many as fit deal.chunk, and an interval with more frames
// than that is a chunk of its own: no two workers decode from the same
// keyframe, and each reaches its frames of an interval by decoding on.
// Without them a chunk is deal.chunk neighbours. Chunks longer than
// deal.chunk go to fewer workers: as many as the budget of deal.workers - 1
// chunks holds such chunks waiting, plus the one whose turn it is. A worker
// left without a chunk has no entry.
std::vector<std::vector<IndexRun>> DealtRuns(const std::vector<int64_t>& sortedIndexes,
                                             const std::vector<int64_t>& keyframes, const PlanDeal& deal);

}  // namespace stillreel
