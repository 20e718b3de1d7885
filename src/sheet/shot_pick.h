#pragma once
// Which frame each cell of a sheet shows when the cells go one to a shot:
// with at least as many shots as cells, the longest shots (the earlier of two
// as long), shown in time order, one cell each, the frame nearest the shot's
// middle; with fewer shots, every shot gets a cell and each further cell goes
// to the shot whose cells would lie farthest apart (its length over its
// cells plus one), so the cells spread evenly in time over the longest shots.
// Within a shot its k cells lie at its k + 1 equal steps, kept at least
// kCutMargin from both of its cuts where the shot is long enough to allow it.
#include <cstdint>
#include <vector>

#include "video/core/scene_cuts.h"

namespace stillreel {

inline constexpr int64_t kCutMargin = 500000;  // microseconds

struct ShotCell {
  int64_t frameIndex = 0;
  int64_t frameTime = 0;  // the frame's time as the scan gave it
  int64_t shotStart = 0;  // microseconds after the first frame's start: the shot's first frame
  int64_t shotEnd = 0;    // where the shot's last frame ends (the next shot's first frame)
};

// One entry per cell, in time order; nothing for no cells or a scan of no frames.
std::vector<ShotCell> PickShotCells(const SceneScan& scan, int64_t cells);

}  // namespace stillreel
