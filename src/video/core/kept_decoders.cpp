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
      if (!keyframes.empty() && keyframeOf(at) != keyframeOf(index)) continue;
      if (!chosen[i] || at > kept[*chosen[i]].lastIndex) chosen[i] = d;
    }
  }
  return chosen;
}

}  // namespace stillreel
