#include "video/frame_server_module.h"

#include <dlfcn.h>

#include "common/path_helpers.h"
#include "video/core/script_line.h"

namespace stillreel {
namespace {

std::string g_modulePathForTesting;

}  // namespace

std::string FrameServerModulePath() {
  if (!g_modulePathForTesting.empty()) return g_modulePathForTesting;
  return AddBackslash(SystemFolder()) + kFrameServerModuleName;
}

void SetFrameServerModulePathForTesting(const std::string& path) { g_modulePathForTesting = path; }

bool IsFrameServerScriptPath(const std::string& path) {
  constexpr std::string_view kScriptExtension = ".avs";
  return path.size() >= kScriptExtension.size() &&
         EqualsIgnoringCase(std::string_view(path).substr(path.size() - kScriptExtension.size()), kScriptExtension);
}

void ModuleDeleter::operator()(void* handle) const { dlclose(handle); }

const StillreelVideoTable* LoadFrameServerModule(ModuleHandle& module) {
  module.reset();
  std::string path = FrameServerModulePath();
  if (!FileExists(path)) return nullptr;
  ModuleHandle loaded(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!loaded) return nullptr;
  auto entry = reinterpret_cast<StillreelFrameServerEntry>(dlsym(loaded.get(), kFrameServerEntryName));
  const StillreelVideoTable* table = entry ? entry() : nullptr;
  if (!table || table->abiVersion != kVideoTableAbiVersion) return nullptr;
  module = std::move(loaded);
  return table;
}

}  // namespace stillreel
