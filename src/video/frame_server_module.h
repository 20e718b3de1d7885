#pragma once
// Where the frame-server module lives and how the program loads it.
#include <memory>
#include <string>

#include "video/core/video_table.h"

namespace stillreel {

inline constexpr const char* kFrameServerModuleName = "libstillreel-frameserver.so";

// AddBackslash(SystemFolder()) + kFrameServerModuleName, unless a test set another.
std::string FrameServerModulePath();
void SetFrameServerModulePathForTesting(const std::string& path);  // "" restores the default

// True for paths ending in ".avs", in any case.
bool IsFrameServerScriptPath(const std::string& path);

struct ModuleDeleter {
  void operator()(void* handle) const;
};
using ModuleHandle = std::unique_ptr<void, ModuleDeleter>;

// Loads the module and gives its table; null (and no module) when it is
// missing, is not ours, or serves a table of another version or one shorter
// than the program's. A table refused for its version or size is named in
// *refusal (with the module's path) when given; a missing module or a file
// that is not one gives "".
const StillreelVideoTable* LoadFrameServerModule(ModuleHandle& module, std::string* refusal = nullptr);

}  // namespace stillreel
