#pragma once
// Sizes a job refuses before it takes any frame: a still, or a contact sheet,
// larger than the picture limits, or a grid of more cells than a sheet holds.
#include <cstdint>
#include <optional>
#include <string>

#include "common/picture_limits.h"  // kMaxSheetCells
#include "sheet/size_text.h"

namespace stillreel {

// A problem of the video layer's as a sentence: "The video's frames are ...".
std::string RefusedVideo(std::string problem);

// The message naming the sizes (the video's frames past the decoder's pixel
// limit included), or nothing when the job may go ahead. A cell
// size of -1 on either side stands for the video's own frame size.
std::optional<std::string> RefuseOversizedJob(const SizePair& grid, const SizePair& cell,
                                              const SizePair& frameSize);

}  // namespace stillreel
