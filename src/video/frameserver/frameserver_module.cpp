// The frame-server module, libstillreel-frameserver.so: the program loads it
// to open frame-server scripts. Its one exported symbol hands out the video
// table whose open reads the script and opens the media it names.
#include "video/core/frame_server_script.h"
#include "video/core/log_watch.h"
#include "video/core/video_table.h"

namespace {

// A script that cannot be read says so: no call of FFmpeg failed, and the
// text of some other file saved as ".avs" looks like one that can.
constexpr const char* kNoScriptMessage =
    "not a frame-server script that can be read (it names no video, or has a line that is refused)";

// The media a script that was read names, opened once for every reader of the job.
StillreelVideo* OpenScriptMedia(const std::optional<stillreel::FrameServerScript>& script, char* error,
                                uint64_t capacity) {
  if (!script) {
    stillreel::CopyVideoError(kNoScriptMessage, error, capacity);
    return nullptr;
  }
  std::string message;
  StillreelVideo* video = stillreel::OpenVideoHandle(
      script->mediaPath, script->memoryMegabytes * stillreel::kBytesPerMegabyte, &message);
  if (!video) stillreel::CopyVideoError(message, error, capacity);
  return video;
}

StillreelVideo* OpenScriptReporting(const char* scriptPath, char* error, uint64_t capacity) {
  stillreel::CopyVideoError("", error, capacity);
  if (!scriptPath) return nullptr;
  return OpenScriptMedia(stillreel::ReadFrameServerScript(scriptPath), error, capacity);
}

StillreelVideo* OpenScript(const char* scriptPath) { return OpenScriptReporting(scriptPath, nullptr, 0); }

// The script is read from the caller's descriptor.
StillreelVideo* OpenScriptFile(const char* scriptPath, int descriptor, char* error, uint64_t capacity) {
  stillreel::CopyVideoError("", error, capacity);
  if (!scriptPath) return nullptr;
  return OpenScriptMedia(stillreel::ReadFrameServerScriptFrom(descriptor, scriptPath), error, capacity);
}

// FFmpeg keeps one log callback for the whole process: the one this module's
// decoders set must not outlive the module, or the next log line of a later
// job jumps into unmapped code.
__attribute__((destructor)) void ForgetTheLogWatch() { stillreel::StopWatchingLog(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) const StillreelVideoTable* StillreelFrameServerTable(void) {
  static const StillreelVideoTable table =
      stillreel::VideoTableWithOpen({&OpenScript, &OpenScriptReporting, &OpenScriptFile});
  return &table;
}
