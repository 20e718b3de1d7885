/*
 * Holds decoders for later use and divides wanted frames among them and new ones, to decode on
 * rather than seek where that pays. A first pass pairs frames with kept decoders already in their
 * keyframe interval; a second follows the caller's order and gives each unpaired frame to the
 * worker due to finish it soonest. The shares hold positions in the index list, not frame indexes.
 */
#include "video/core/kept_decoders.h"

#include <algorithm>
#include <utility>

namespace stillreel {

void KeptDecoders::Keep(PositionedDecoder decoder) {
  std::lock_guard lock(mutex_);
  kept_.push_back(std::move(decoder));
}

std::vector<PositionedDecoder> KeptDecoders::TakeAll() {
  std::vector<PositionedDecoder> taken;
  {
    std::lock_guard lock(mutex_);
    // Swapping empties the store in one step under the lock, so no decoder can be taken twice.
    taken.swap(kept_);
  }
  return taken;
}

std::vector<std::optional<size_t>> DecodersGoingOnTo(const std::vector<int64_t>& indexes,
                                                     const std::vector<PositionedDecoder>& kept,
                                                     const std::vector<int64_t>& keyframes, int64_t frameCount) {
  // The keyframe at or before index (-1 before the first).
  const auto keyframeOf = [&](int64_t index) -> int64_t {
    auto after = std::upper_bound(keyframes.begin(), keyframes.end(), index);
    return after == keyframes.begin() ? -1 : *(after - 1);
  };
  std::vector<std::optional<size_t>> chosen(indexes.size());
  for (size_t i = 0; i < indexes.size(); ++i) {
    const int64_t index = indexes[i];
    for (size_t d = 0; d < kept.size(); ++d) {
      const int64_t at = kept[d].lastIndex;
      if (kept[d].frameCount != frameCount || at < 0 || at > index) continue;
      // A decoder in an earlier keyframe interval is passed over. Without a keyframe list, any
      // decoder at or before the frame qualifies.
      if (!keyframes.empty() && keyframeOf(at) != keyframeOf(index)) continue;
      // The decoder furthest along has the least left to decode; on a tie the first one stays.
      if (!chosen[i] || at > kept[*chosen[i]].lastIndex) chosen[i] = d;
    }
  }
  return chosen;
}

namespace {

struct ShareWorker {
  std::vector<size_t>* frames;
  int64_t last = -1;   // the index it decodes on from
  int64_t load = 0;    // frames it has to decode so far
  size_t ownLeft = 0;  // frames of its own (a kept decoder's) still to come
};

// The frames a worker at `last` decodes to reach index.
int64_t Cost(int64_t last, int64_t index, const std::vector<int64_t>& keyframes) {
  auto after = std::upper_bound(keyframes.begin(), keyframes.end(), index);
  const int64_t keyframe = after == keyframes.begin() ? index : *(after - 1);
  // With keyframes 0 and 50, reaching 60 costs 5 from 55, but 11 from 40, since decoding restarts
  // at 50.
  if (last >= 0 && last <= index && last >= keyframe) return index - last;
  return index - keyframe + 1;
}

}  // namespace

KeptShare ShareAmongKept(const std::vector<int64_t>& indexes, const std::vector<size_t>& order,
                         const std::vector<PositionedDecoder>& kept, const std::vector<int64_t>& keyframes,
                         int64_t frameCount, size_t maxWorkers) {
  KeptShare share;
  share.kept.resize(kept.size());
  // Each frame adds at most one fresh share, so this capacity is enough and the pointers stay
  // valid.
  share.fresh.reserve(indexes.size());  // the workers point into it
  const std::vector<std::optional<size_t>> chosen = DecodersGoingOnTo(indexes, kept, keyframes, frameCount);
  std::vector<ShareWorker> workers;
  std::vector<size_t> workerOfKept(kept.size(), 0);
  for (size_t d = 0; d < kept.size(); ++d) {
    workerOfKept[d] = workers.size();
    workers.push_back({&share.kept[d], kept[d].lastIndex, 0, 0});
  }
  for (const std::optional<size_t>& d : chosen)
    if (d) ++workers[workerOfKept[*d]].ownLeft;
  size_t working = 0;  // workers with a frame
  for (size_t position : order) {
    const int64_t index = indexes[position];
    ShareWorker* best = nullptr;
    if (chosen[position]) {
      best = &workers[workerOfKept[*chosen[position]]];
      --best->ownLeft;
    } else {
      int64_t soonest = 0;
      for (ShareWorker& worker : workers) {
        // A worker with paired frames still to come is left alone, so that other frames do not
        // move it away from them. An idle one is not started once maxWorkers are busy.
        if (worker.ownLeft > 0 || (worker.frames->empty() && working >= maxWorkers)) continue;
        const int64_t done = worker.load + Cost(worker.last, index, keyframes);
        if (!best || done < soonest) best = &worker, soonest = done;
      }
      // A worker with load 10 at frame 20 would reach 25 at 15; from keyframe 20 a fresh one needs
      // 6, so it is added if the limit allows.
      if (!best || (working < maxWorkers && Cost(-1, index, keyframes) < soonest)) {
        share.fresh.emplace_back();
        workers.push_back({&share.fresh.back(), -1, 0, 0});
        best = &workers.back();
      }
    }
    if (best->frames->empty()) ++working;
    best->load += Cost(best->last, index, keyframes);
    best->last = index;
    best->frames->push_back(position);
  }
  return share;
}

}  // namespace stillreel
