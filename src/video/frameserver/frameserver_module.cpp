// The frame-server module, libstillreel-frameserver.so: the program loads it
// to open frame-server scripts. Its one exported symbol hands out the video
// table whose open reads the script and opens the media it names.
#include "video/core/frame_server_script.h"
#include "video/core/video_table.h"

namespace {

StillreelVideo* OpenScript(const char* scriptPath) {
  if (!scriptPath) return nullptr;
  std::optional<stillreel::FrameServerScript> script = stillreel::ReadFrameServerScript(scriptPath);
  if (!script) return nullptr;
  return stillreel::OpenVideoHandle(script->mediaPath, script->memoryMegabytes * stillreel::kBytesPerMegabyte);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const StillreelVideoTable* StillreelFrameServerTable(void) {
  static const StillreelVideoTable table = stillreel::VideoTableWithOpen(&OpenScript);
  return &table;
}
