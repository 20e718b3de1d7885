/*
 * Writes messages as "call: text (code)" and cuts the text back out by searching for those same
 * separators, so the two formats must change together.
 */
#include "video/core/ffmpeg_error.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavutil/error.h>
}

namespace stillreel {

std::string FfmpegErrorMessage(const char* call, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, text, sizeof text) < 0) return std::string(call) + ": error " + std::to_string(code);
  return std::string(call) + ": " + text + " (" + std::to_string(code) + ")";
}

std::string FfmpegErrorReason(const std::string& message) {
  const size_t callEnd = message.find(": ");
  // A space before the first ": " means the message does not open with a bare call name, so
  // nothing is cut.
  if (callEnd == std::string::npos || message.find(' ') < callEnd) return message;
  std::string reason = message.substr(callEnd + 2);
  // Searching from the end keeps brackets inside the reason itself.
  const size_t codeStart = reason.rfind(" (");
  if (codeStart != std::string::npos && reason.back() == ')') reason.erase(codeStart);
  return reason;
}

void RecordVideoError(std::string& slot, std::string message) {
  slot = std::move(message);
  // One write per line, so lines of decoding threads do not mix.
  if (std::getenv("STILLREEL_FFMPEG_LOG") != nullptr) std::fprintf(stderr, "stillreel: %s\n", slot.c_str());
}

}  // namespace stillreel
