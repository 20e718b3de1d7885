// The frame-server module, libstillreel-frameserver.so: the program loads it
// to open frame-server scripts. Its one exported symbol hands out the video
// table whose open reads the script and opens the media it names.
#include "video/core/frame_server_script.h"
#include "video/core/video_table.h"

namespace {

// A script that cannot be read says so: no call of FFmpeg failed, and the
// text of some other file saved as ".avs" looks like one that can.
constexpr const char* kNoScriptMessage =
    "not a frame-server script that can be read (it names no video, or has a line that is refused)";

StillreelVideo* OpenScriptReporting(const char* scriptPath, char* error, uint64_t capacity) {
  stillreel::CopyVideoError("", error, capacity);
  if (!scriptPath) return nullptr;
  std::optional<stillreel::FrameServerScript> script = stillreel::ReadFrameServerScript(scriptPath);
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

StillreelVideo* OpenScript(const char* scriptPath) { return OpenScriptReporting(scriptPath, nullptr, 0); }

}  // namespace

extern "C" __attribute__((visibility("default"))) const StillreelVideoTable* StillreelFrameServerTable(void) {
  static const StillreelVideoTable table = stillreel::VideoTableWithOpen(&OpenScript, &OpenScriptReporting);
  return &table;
}
