#include "sheet/grab_picture.h"

#include <new>
#include <optional>

#include "common/messages.h"
#include "common/numbers.h"
#include "picture/picture_io.h"
#include "sheet/cell_picture.h"
#include "sheet/sheet_texts.h"
#include "surface/drawing_surface.h"

namespace stillreel {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// From the first frame's start to the last frame's end; nothing when the
// stream states no rate, whose times are then only a stand-in's.
std::optional<int32_t> DurationMilliseconds(FrameSource& source) {
  StreamTimes times;
  if (!source.ReadStreamTimes(times) || !times.timesKnown) return std::nullopt;
  return MillisecondsOf(times.duration);
}

// A frame that cannot be held in memory is a failed frame.
Status TakeFrameBits(const uint8_t* frame, clsDIB& record) {
  try {
    return record.CreateFromPackedDIBPointer(frame);
  } catch (const std::bad_alloc&) {
    return JobError{MessageId::FrameFailure, "", "", {}};
  }
}

}  // namespace

// A frame the record refuses for its colours says so on the reason's line.
Status TakeFrame(const Result<const uint8_t*>& fetched, clsDIB& record, const GrabRequest& request) {
  if (!fetched) return fetched.Error();
  const Status taken = TakeFrameBits(*fetched, record);
  if (taken) return taken;
  const bool colours = taken.Error().what == MessageId::TooFewColours;
  return JobError{MessageId::FrameFailure, ShownPath(request), colours ? CatalogueText(MessageId::TooFewColours) : "",
                  {}};
}

PictureObject CellAndPreview(const clsDIB& frame, const SizePair& cell, DrawingSurface& preview,
                             const GrabRequest& request) {
  PictureObject picture = CellPictureOf(frame, cell);
  auto token = StartImaging();
  ShowPreview(picture, preview, request, token.get());
  StopImaging(std::move(token));
  return picture;
}

void ShowPreview(const PictureObject& picture, DrawingSurface& preview, const GrabRequest& request,
                 ImagingToken* token) {
  if (IsHeadless() || picture.IsEmpty()) return;
  int32_t width = static_cast<int32_t>(RoundHalfEven(preview.ScaleWidth()));
  int32_t height = static_cast<int32_t>(RoundHalfEven(preview.ScaleHeight()));
  if (auto fitted = FitPictureImage(picture.Image(), request.outputPath, width, height, kWhite, true, token)) {
    preview.SetPicture(*fitted);
    preview.SetFittedFrom(picture);  // a shallow copy: the window may fit it again at device pixels
  }
}

SheetInput SheetFor(GrabVideo& video, const GrabRequest& request, const SizePair& grid, const SizePair& cell) {
  SheetInput sheet;
  sheet.columns = grid.first;
  sheet.rows = grid.second;
  sheet.cellWidth = cell.first;
  sheet.cellHeight = cell.second;
  sheet.inputPath = request.inputPath;
  sheet.fileWidth = video.fileInfo.dwWidth;
  sheet.fileHeight = video.fileInfo.dwHeight;
  sheet.durationMilliseconds = DurationMilliseconds(video.source);
  return sheet;
}

Status SaveOutput(const PictureObject& picture, const GrabRequest& request, std::string_view record,
                  QByteArray* saved) {
  return SavePictureToFile(picture, request.outputPath, request.format, request.quality, saved, record);
}

}  // namespace stillreel
