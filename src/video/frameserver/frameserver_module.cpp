// The frame-server module, libstillreel-frameserver.so: the program loads it
// to open frame-server scripts. Its one exported symbol hands out the video
// table whose open reads the script and opens the media it names.
#include "video/core/frame_server_script.h"
#include "video/core/video_table.h"

namespace {

// A script that cannot be read gives no message: no call of FFmpeg failed.
StillreelVideo* OpenScriptReporting(const char* scriptPath, char* error, uint64_t capacity) {
  stillreel::CopyVideoError("", error, capacity);
  if (!scriptPath) return nullptr;
  std::optional<stillreel::FrameServerScript> script = stillreel::ReadFrameServerScript(scriptPath);
  if (!script) return nullptr;
  std::string message;
  StillreelVideo* video = stillreel::OpenVideoHandle(
      script->mediaPath, script->memoryMegabytes * stillreel::kBytesPerMegabyte, &message);
  if (!video) stillreel::CopyVideoError(message, error, capacity);
  return video;
}

StillreelVideo* OpenScript(const char* scriptPath) { return OpenScriptReporting(scriptPath, nullptr, 0); }
// The script is read from the caller's descriptor; the media it names is
// opened here, once, and serves every reader of the job.
StillreelVideo* OpenScriptFile(const char* scriptPath, int descriptor, char* error, uint64_t capacity) {
  stillreel::CopyVideoError("", error, capacity);
  if (!scriptPath) return nullptr;
  std::optional<stillreel::FrameServerScript> script = stillreel::ReadFrameServerScriptFrom(descriptor, scriptPath);
  if (!script) return nullptr;
  std::string message;
  StillreelVideo* video = stillreel::OpenVideoHandle(
      script->mediaPath, script->memoryMegabytes * stillreel::kBytesPerMegabyte, &message);
  if (!video) stillreel::CopyVideoError(message, error, capacity);
  return video;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const StillreelVideoTable* StillreelFrameServerTable(void) {
  static const StillreelVideoTable table =
      stillreel::VideoTableWithOpen({&OpenScript, &OpenScriptReporting, &OpenScriptFile});
  return &table;
}
