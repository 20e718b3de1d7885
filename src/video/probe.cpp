// ProbeVideoFile and FramesPerSecond: a FrameSource opened only for its file info.
#include <cmath>
#include <limits>

#include "startup/common/messages.h"
#include "startup/common/numbers.h"
#include "version.h"
#include "video/frame_source.h"

namespace stillreel {

bool ProbeVideoFile(const std::string& path, AviFileInfo& info) {
  FrameSource source;
  if (!source.OpenFile(path)) {
    ShowMessage("Unable to open file:\n" + path, kProductName, MessageIcon::Error);
    return false;
  }
  if (!source.ReadFileInfo(info)) {
    ShowMessage("Unable to read AVI file info from:\n" + path, kProductName, MessageIcon::Error);
    return false;
  }
  return true;
}

int32_t RoundedFramesPerSecond(int32_t rate, int32_t scale) {
  if (scale == 0) return 0;
  double exact = static_cast<double>(rate) / static_cast<double>(scale);
  if (!std::isfinite(exact) || exact < std::numeric_limits<int32_t>::min() ||
      exact > std::numeric_limits<int32_t>::max())
    return 0;
  return static_cast<int32_t>(RoundHalfEven(exact));
}

int32_t FramesPerSecond(const std::string& path) {
  AviFileInfo info;
  if (!ProbeVideoFile(path, info)) return 0;
  return RoundedFramesPerSecond(info.dwRate, info.dwScale);
}

}  // namespace stillreel
