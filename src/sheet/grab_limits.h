#pragma once
// Sizes a job refuses before it takes any frame: a still, or a contact sheet,
// larger than the picture limits, or a grid of more cells than a sheet holds.
#include <cstdint>
#include <optional>
#include <string>

#include "common/job_error.h"
#include "common/picture_limits.h"  // kMaxSheetCells
#include "sheet/size_text.h"

namespace stillreel {

// Frames past the decoder's pixel limit, as MessageId::FramesTooLarge with
// their size and the limit as the reason; nothing when they may be decoded.
std::optional<JobError> RefuseHugeFrames(const SizePair& frameSize, const std::string& file);

// The refusal naming the sizes, or nothing when the job may go ahead. A cell
// size of -1 on either side stands for the video's own frame size. The
// picture's format text (".webp") adds its own limit on a side.
std::optional<JobError> RefuseOversizedJob(const SizePair& grid, const SizePair& cell, const SizePair& frameSize,
                                           const std::string& formatText = ".jpg");

}  // namespace stillreel
