#include "sheet/shot_pick.h"

#include <algorithm>
#include <numeric>

namespace stillreel {
namespace {

struct Shot {
  int64_t firstFrame = 0, endFrame = 0;  // [first, end)
  int64_t start = 0, end = 0;            // microseconds
  int64_t cells = 0;
  int64_t Length() const { return end - start; }
};

std::vector<Shot> ShotsOf(const SceneScan& scan) {
  const auto frames = static_cast<int64_t>(scan.frameTimes.size());
  std::vector<int64_t> bounds{0};
  for (int64_t cut : scan.cutFrames)
    if (cut > bounds.back() && cut < frames) bounds.push_back(cut);
  bounds.push_back(frames);
  std::vector<Shot> shots;
  for (size_t i = 0; i + 1 < bounds.size(); ++i) {
    const int64_t end = bounds[i + 1] < frames ? scan.frameTimes[static_cast<size_t>(bounds[i + 1])]
                                                : std::max(scan.endMicroseconds, scan.frameTimes.back());
    shots.push_back({bounds[i], bounds[i + 1], scan.frameTimes[static_cast<size_t>(bounds[i])], end, 0});
  }
  return shots;
}

// The longest shots one cell each; the earlier of two as long goes first.
void OneEachToTheLongest(std::vector<Shot>& shots, int64_t cells) {
  std::vector<size_t> order(shots.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return shots[a].Length() > shots[b].Length(); });
  for (size_t i = 0; i < order.size() && static_cast<int64_t>(i) < cells; ++i) shots[order[i]].cells = 1;
}

// One cell each, then each further cell to the shot whose cells would lie
// farthest apart; of two alike, the earlier.
void SpreadOverTheLongest(std::vector<Shot>& shots, int64_t cells) {
  for (Shot& shot : shots) shot.cells = 1;
  for (int64_t left = cells - static_cast<int64_t>(shots.size()); left > 0; --left) {
    size_t best = 0;
    for (size_t i = 1; i < shots.size(); ++i) {
      // a / (ka + 1) > b / (kb + 1), without the division's rounding; a
      // length in microseconds times a cell count stays far inside 64 bits.
      if (shots[i].Length() * (shots[best].cells + 1) > shots[best].Length() * (shots[i].cells + 1)) best = i;
    }
    ++shots[best].cells;
  }
}

// The times of a shot's cells: its k + 1 equal steps, or, where those come
// nearer a cut than the margin and the shot is long enough, evenly from one
// margin to the other.
std::vector<int64_t> CellTimes(const Shot& shot) {
  const int64_t k = shot.cells, length = shot.Length();
  std::vector<int64_t> times;
  const bool stepsClear = length / (k + 1) >= kCutMargin || length <= 2 * kCutMargin;
  for (int64_t j = 1; j <= k; ++j) {
    if (stepsClear) {
      times.push_back(shot.start + length * j / (k + 1));
    } else {
      const int64_t first = shot.start + kCutMargin, span = length - 2 * kCutMargin;
      times.push_back(first + span * (j - 1) / (k - 1));
    }
  }
  return times;
}

// The shot's frame whose time is nearest t (the earlier of two as near),
// among those at least kCutMargin from both cuts when the shot has any.
int64_t FrameNearest(const SceneScan& scan, const Shot& shot, int64_t t) {
  const auto begin = scan.frameTimes.begin();
  int64_t first = shot.firstFrame, end = shot.endFrame;
  const int64_t clearFirst = std::lower_bound(begin + first, begin + end, shot.start + kCutMargin) - begin;
  const int64_t clearEnd = std::upper_bound(begin + first, begin + end, shot.end - kCutMargin) - begin;
  if (clearFirst < clearEnd) {
    first = clearFirst;
    end = clearEnd;
  }
  const auto after = std::upper_bound(begin + first, begin + end, t);
  int64_t index = std::max<int64_t>(first, (after - begin) - 1);
  const auto time = [&](int64_t k) { return scan.frameTimes[static_cast<size_t>(k)]; };
  if (index + 1 < end && time(index + 1) - t < t - time(index)) ++index;
  return index;
}

}  // namespace

std::vector<ShotCell> PickShotCells(const SceneScan& scan, int64_t cells) {
  if (cells <= 0 || scan.frameTimes.empty()) return {};
  std::vector<Shot> shots = ShotsOf(scan);
  if (static_cast<int64_t>(shots.size()) >= cells) OneEachToTheLongest(shots, cells);
  else SpreadOverTheLongest(shots, cells);
  std::vector<ShotCell> picked;
  for (const Shot& shot : shots)
    for (int64_t t : CellTimes(shot)) {
      const int64_t index = FrameNearest(scan, shot, t);
      picked.push_back({index, scan.frameTimes[static_cast<size_t>(index)], shot.start, shot.end});
    }
  return picked;
}

}  // namespace stillreel
