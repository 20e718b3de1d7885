#include "video/core/ffmpeg_error.h"

extern "C" {
#include <libavutil/error.h>
}

namespace stillreel {

std::string FfmpegErrorMessage(const char* call, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, text, sizeof text) < 0) return std::string(call) + ": error " + std::to_string(code);
  return std::string(call) + ": " + text + " (" + std::to_string(code) + ")";
}

}  // namespace stillreel
