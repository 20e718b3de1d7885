// ProbeVideoFile and FramesPerSecond: a FrameSource opened only for its file info.
#include <cmath>
#include <limits>

#include "common/messages.h"
#include "common/numbers.h"
#include "version.h"
#include "video/frame_source.h"

namespace stillreel {

namespace {

// Opens the file and reads from it, reporting either failure with the path.
template <typename Read>
bool ProbeWith(const std::string& path, Read read) {
  FrameSource source;
  if (!source.OpenFile(path)) {
    ShowMessage("Unable to open file:\n" + path, kProductName, MessageIcon::Error);
    return false;
  }
  if (!read(source)) {
    ShowMessage("Unable to read AVI file info from:\n" + path, kProductName, MessageIcon::Error);
    return false;
  }
  return true;
}

}  // namespace

bool ProbeVideoFile(const std::string& path, AviFileInfo& info) {
  return ProbeWith(path, [&](FrameSource& source) { return source.ReadFileInfo(info); });
}

int32_t RoundedFramesPerSecond(int32_t rate, int32_t scale) {
  if (scale == 0) return 0;
  double exact = static_cast<double>(rate) / static_cast<double>(scale);
  if (!std::isfinite(exact) || exact < std::numeric_limits<int32_t>::min() ||
      exact > std::numeric_limits<int32_t>::max())
    return 0;
  return static_cast<int32_t>(RoundHalfEven(exact));
}

// Only the rate of the file info is needed, so the length is not measured.
int32_t FramesPerSecond(const std::string& path) {
  int32_t rate = 0, scale = 0;
  if (!ProbeWith(path, [&](FrameSource& source) { return source.ReadFrameRate(rate, scale); })) return 0;
  return RoundedFramesPerSecond(rate, scale);
}

}  // namespace stillreel
