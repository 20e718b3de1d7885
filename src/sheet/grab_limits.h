#pragma once
// Sizes a job refuses before it takes any frame: a still, or a contact sheet,
// larger than the picture limits, or a grid of more cells than a sheet holds.
#include <cstdint>
#include <optional>

#include "common/job_error.h"

#include "sheet/size_text.h"

namespace stillreel {

// 100 x 100 cells: far beyond any legible sheet, and a bound on the frames one job decodes.
inline constexpr int64_t kMaxSheetCells = 10000;

// The refusal naming the sizes, or nothing when the job may go ahead. A cell
// size of -1 on either side stands for the video's own frame size.
std::optional<JobError> RefuseOversizedJob(const SizePair& grid, const SizePair& cell,
                                              const SizePair& frameSize);

}  // namespace stillreel
