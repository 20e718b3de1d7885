#pragma once
// A fetched frame as the picture of its cell. The video layer makes frames at
// the cell size (FrameSource::SetCellSize), fitted on black, so the cell is
// the frame's rows as they came.
#include "picture/picture_object.h"
#include "sheet/size_text.h"
#include "video/dib_record.h"

namespace stillreel {

// An empty picture when the frame is not a 24-bit frame of the cell's size
// (the video layer could not serve that size, as for a cell of no pixels).
PictureObject CellPictureOf(const clsDIB& frame, const SizePair& cell);

}  // namespace stillreel
