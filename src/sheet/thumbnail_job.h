#pragma once
// A file manager's thumbnail of a video: four evenly spaced frames, two by
// two, with no header and no labels, fitted into size x size, as PNG. The
// video is opened directly (no frame-server script, so no private folder is
// needed) and nothing but that file is opened.
#include <cstdint>
#include <string>

#include "common/job_error.h"
#include "sheet/size_text.h"

namespace stillreel {

struct ThumbnailRequest {
  std::string inputPath;
  std::string outputPath;
  int32_t size = 0;  // the longer side of the picture at most
};

// The cell (width, height) of a 2x2 thumbnail of a video of this displayed
// size: the frame's shape kept, two cells side by side fitting size.
SizePair ThumbnailCellSize(int32_t videoWidth, int32_t videoHeight, int32_t size);

// Writes the thumbnail at the output path (replaced whole, or left as it
// was). A failure's text (MessageText) is its reason, for one line.
Status MakeThumbnail(const ThumbnailRequest& request);

}  // namespace stillreel
