// The frame-server script reader on any bytes: an accepted script names one
// media path of one line, relative paths are taken from the script's folder,
// and the frame memory stays within its limits. The file reader and the text
// parser agree.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "video/core/frame_server_script.h"

namespace {

using stillreel::FrameServerScript;
using stillreel::fuzz::Require;

void RequireSound(const FrameServerScript& script, const std::string& folder) {
  Require(!script.mediaPath.empty(), "an accepted script names no media");
  Require(script.mediaPath.find('\n') == std::string::npos, "a media path runs over a line end");
  Require(script.mediaPath.find('"') == std::string::npos, "a media path keeps a double quote");
  Require(script.mediaPath.front() == '/' || script.mediaPath.starts_with(folder),
          "a relative media path is not taken from the script's folder");
  Require(script.memoryMegabytes >= stillreel::kMinMemoryMegabytes &&
              script.memoryMegabytes <= stillreel::kMaxMemoryMegabytes,
          "the frame memory is out of its limits");
}

bool Same(const std::optional<FrameServerScript>& a, const std::optional<FrameServerScript>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->mediaPath == b->mediaPath && a->memoryMegabytes == b->memoryMegabytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = stillreel::fuzz::ScratchPath("VB263.avs");
  static const std::string folder = path.substr(0, path.rfind('/') + 1);
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::optional<FrameServerScript> parsed = stillreel::ParseFrameServerScript(text, folder);
  if (parsed) RequireSound(*parsed, folder);

  stillreel::fuzz::WriteBytes(path, data, size);
  Require(Same(parsed, stillreel::ReadFrameServerScript(path)), "the file reader and the parser disagree");
  return 0;
}
