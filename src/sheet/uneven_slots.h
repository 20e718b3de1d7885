#pragma once
// Where the cells of a grid come from when the video's frames are not evenly
// spaced: slot i (from 1) of a grid of divisor - 1 cells lies at
// D / divisor x i after the first frame's start, D the video's own span (to
// the end of its last frame), and the cell is the frame whose start is
// nearest the slot. Evenly spaced videos keep the index rule of
// grid_positions.h, which gives the same slots.
#include <cstdint>
#include <optional>
#include <vector>

#include "video/frame_source.h"

namespace stillreel {

// The video's own span in microseconds when its frames are not evenly
// spaced; nothing for evenly spaced frames (costing them no measuring).
std::optional<int64_t> UnevenSpanMicroseconds(FrameSource& source);

// Slot i's time after the first frame's start, rounded to the microsecond.
int64_t UnevenSlotMicroseconds(int64_t spanMicroseconds, int64_t divisor, int64_t i);

// The frame nearest a time after the first frame's start; nothing on evenly spaced frames.
std::optional<int64_t> FrameNearest(FrameSource& source, int64_t microseconds);

// The frames slots 1..count ask for, in that order.
std::vector<int64_t> UnevenFrameIndexes(FrameSource& source, int64_t spanMicroseconds, int64_t divisor,
                                        int64_t count);

}  // namespace stillreel
