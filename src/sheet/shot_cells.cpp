#include "sheet/shot_cells.h"

#include <QString>

#include <cmath>
#include <string>

#include "common/cancellation.h"
#include "common/message_catalogue.h"
#include "sheet/grab_opening.h"
#include "sheet/picture_notes.h"
#include "surface/drawing_surface.h"
#include "surface/progress_strip.h"
#include "video/core/ffmpeg_error.h"
#include "video/core/scene_cuts.h"
#include "video/frame_server_module.h"

namespace stillreel {

std::optional<std::vector<ShotCell>> FindShotCells(const GrabRequest& request, int64_t cells, DrawingSurface& strip) {
  const QString caption = QString::fromUtf8(CatalogueText(MessageId::ShotsCaption));
  ProgressStrip(strip, 0, kCaptionOnlyMaximum, caption);
  int32_t shown = 0;
  // The strip moves in whole steps of the video read; the window works
  // between them, and a stop ends the scan.
  const ScanProgress progress = [&](double share) {
    const auto step = static_cast<int32_t>(std::floor(share * kCaptionOnlyMaximum));
    if (step > shown) {
      shown = step;
      ProgressStrip(strip, shown, kCaptionOnlyMaximum, caption);
    }
    return YieldToWindow();
  };
  // A frame-server script reads the video the user named.
  const std::string& path = IsFrameServerScriptPath(request.openPath) ? request.inputPath : request.openPath;
  std::string reason;
  std::optional<SceneScan> scan = ScanScenes(path, progress, reason);
  if (!scan) {
    if (!CancelRequested())
      WritePictureNote(ShownPath(request), FillText(MessageId::ShotsNotFound, "", FfmpegErrorReason(reason), {}));
    return std::nullopt;
  }
  return PickShotCells(*scan, cells);
}

}  // namespace stillreel
