#pragma once
// A file manager's thumbnail of a video, with no header and no labels, fitted
// into size x size, as PNG (or the format asked for): below kThumbnailSheetFrom pixels one frame, the
// first that is not blank at or after a tenth of the video; from that size
// up four evenly spaced frames, two by two, each blank one moved to a frame
// near its slot that is not (sheet/blank_search.h) unless asked not to. The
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
  bool skipBlank = true;
  std::string format = ".png";  // the saver's format text (picture/picture_io.h)
};

// At the file managers' normal size (128) a 2x2 sheet's cells are 64x36 and
// hard to make out; from their large size (256) on, cells of 128x72 read.
inline constexpr int32_t kThumbnailSheetFrom = 256;

// The one frame of a thumbnail below kThumbnailSheetFrom: the frame's shape
// kept, its longer side the size.
SizePair ThumbnailFrameSize(int32_t videoWidth, int32_t videoHeight, int32_t size);

// The cell (width, height) of a 2x2 thumbnail of a video of this displayed
// size: the frame's shape kept, two cells side by side fitting size.
SizePair ThumbnailCellSize(int32_t videoWidth, int32_t videoHeight, int32_t size);

// Writes the thumbnail at the output path (replaced whole, or left as it
// was). A failure's text (MessageText) is its reason, for one line.
Status MakeThumbnail(const ThumbnailRequest& request);

}  // namespace stillreel
