#pragma once
// Turns an FFmpeg error code into a message that names the call that failed,
// keeps such messages where the caller can read them, and gives the reason
// alone for a message the user reads.
#include <string>

namespace stillreel {

// The message a handle keeps when its file has no video stream.
inline constexpr const char* kNoVideoStreamError = "no video stream";

// "avformat_open_input: No such file or directory (-2)"
std::string FfmpegErrorMessage(const char* call, int code);

// The reason in such a message, without the call and the code: "No such file
// or directory". A message of another form is given whole.
std::string FfmpegErrorReason(const std::string& message);

// Keeps the message in slot and, when the environment names
// STILLREEL_FFMPEG_LOG, writes it on standard error as one line.
void RecordVideoError(std::string& slot, std::string message);

}  // namespace stillreel
