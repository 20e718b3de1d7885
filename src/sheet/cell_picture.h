#pragma once
// A fetched frame as the picture of its cell. The video layer makes frames at
// the cell size where it can (FrameSource::SetCellSize); a frame that came at
// its own size is fitted here, on black, as a fitted load of its BMP bytes.
#include <string>

#include "picture/picture_io.h"
#include "sheet/size_text.h"
#include "video/dib_record.h"

namespace stillreel {

// cell may be written as a fitted load writes it (a side of -1: the frame's
// own size); name stands for the frame in a load's message. An empty
// picture when the frame cannot be read.
PictureObject CellPictureOf(const clsDIB& frame, SizePair& cell, const std::string& name, ImagingToken* token);

}  // namespace stillreel
