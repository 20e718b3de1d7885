#pragma once
// Turns an FFmpeg error code into a message that names the call that failed.
#include <string>

namespace stillreel {

// "avformat_open_input: No such file or directory (-2)"
std::string FfmpegErrorMessage(const char* call, int code);

}  // namespace stillreel
