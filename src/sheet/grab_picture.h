#pragma once
// What the job makes of its frames: the frame record, each cell's picture and
// the preview, the sheet painter's description of the sheet, and the one
// write to the output path.
#include <cstdint>
#include <string_view>

#include <QByteArray>

#include "common/job_error.h"
#include "picture/picture_object.h"
#include "sheet/compose_sheet.h"
#include "sheet/grab_opening.h"
#include "sheet/grab_request.h"
#include "sheet/size_text.h"
#include "video/dib_record.h"

namespace stillreel {

class DrawingSurface;
class ImagingToken;

// The fetched frame into the record. A fetch that gave nothing, or a frame
// the record refuses or that cannot be held in memory, fails as
// MessageId::FrameFailure with the reason.
Status TakeFrame(const Result<const uint8_t*>& fetched, clsDIB& record, const GrabRequest& request);

// The frame just taken as its cell, and in the preview.
PictureObject CellAndPreview(const clsDIB& frame, const SizePair& cell, DrawingSurface& preview,
                             const GrabRequest& request);

// The picture in memory fitted into the preview's inner size, on white. A
// headless run shows no window, so it makes no preview.
void ShowPreview(const PictureObject& picture, DrawingSurface& preview, const GrabRequest& request,
                 ImagingToken* token);

// The sheet of the grid's cells, its header from the video.
SheetInput SheetFor(GrabVideo& video, const GrabRequest& request, const SizePair& grid, const SizePair& cell);

// The one write to the output path, as JPEG whatever its name, with the
// record inside when one is given; saved receives the bytes written. Fails as
// MessageId::SaveFailed.
Status SaveOutput(const PictureObject& picture, const GrabRequest& request, std::string_view record = {},
                  QByteArray* saved = nullptr);

}  // namespace stillreel
