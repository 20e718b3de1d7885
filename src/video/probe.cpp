// ProbeVideoFile and FramesPerSecond: a FrameSource opened only for its file info.
#include <cmath>
#include <limits>

#include "common/messages.h"
#include "common/numbers.h"
#include "version.h"
#include "video/core/ffmpeg_error.h"
#include "video/frame_source.h"

namespace stillreel {

namespace {

// The heading, the path the user knows, and the reason when there is one.
void ReportProbeFailure(const char* heading, const std::string& shownPath, const FrameSource& source) {
  const std::string reason = FfmpegErrorReason(source.LastError());
  std::string text = heading + std::string("\n") + shownPath;
  if (!reason.empty()) text += "\n" + reason;
  ShowMessage(text, kProductName, MessageIcon::Error);
}

enum class ProbeResult { NotOpened, NotRead, Read };

// Opens the file into source and reads from it, reporting either failure with the path.
template <typename Read>
ProbeResult ProbeInto(FrameSource& source, const std::string& path, const std::string& shownPath, Read read) {
  const std::string& shown = shownPath.empty() ? path : shownPath;
  if (!source.OpenFile(path)) {
    ReportProbeFailure("Unable to open file:", shown, source);
    return ProbeResult::NotOpened;
  }
  if (!read(source)) {
    ReportProbeFailure("Unable to read AVI file info from:", shown, source);
    return ProbeResult::NotRead;
  }
  return ProbeResult::Read;
}

template <typename Read>
bool ProbeWith(const std::string& path, const std::string& shownPath, Read read) {
  FrameSource source;
  return ProbeInto(source, path, shownPath, read) == ProbeResult::Read;
}

}  // namespace

bool ProbeVideoFile(const std::string& path, AviFileInfo& info, const std::string& shownPath) {
  return ProbeWith(path, shownPath, [&](FrameSource& source) { return source.ReadFileInfo(info); });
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
int32_t FramesPerSecond(const std::string& path, const std::string& shownPath) {
  int32_t rate = 0, scale = 0;
  if (!ProbeWith(path, shownPath, [&](FrameSource& source) { return source.ReadFrameRate(rate, scale); })) return 0;
  return RoundedFramesPerSecond(rate, scale);
}

bool OpenProbedSource(FrameSource& source, const std::string& path, const std::string& shownPath,
                      int32_t& framesPerSecond) {
  int32_t rate = 0, scale = 0;
  const ProbeResult result =
      ProbeInto(source, path, shownPath, [&](FrameSource& opened) { return opened.ReadFrameRate(rate, scale); });
  framesPerSecond = result == ProbeResult::Read ? RoundedFramesPerSecond(rate, scale) : 0;
  return result != ProbeResult::NotOpened;
}

}  // namespace stillreel
