/*
 * Finds the frame-server library, loads it and hands out its function table once version and size
 * are accepted. The caller's handle keeps the library loaded, so it must outlive every use of the
 * table.
 */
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
  // The length test comes first, as the subtraction would wrap for a shorter path and substr would
  // throw. For "a.AVS" the last four characters are compared, and match.
  return path.size() >= kScriptExtension.size() &&
         EqualsIgnoringCase(std::string_view(path).substr(path.size() - kScriptExtension.size()), kScriptExtension);
}

// unique_ptr runs this only for a non-null handle.
void ModuleDeleter::operator()(void* handle) const { dlclose(handle); }

namespace {

// Why the program cannot use the table, or "" when it can: a table of
// another version has another layout, and a shorter one lacks entries the
// program calls. Only the first two fields are read until both checks pass.
std::string TableRefusal(const StillreelVideoTable& table, const std::string& path) {
  const std::string module = "The frame-server module " + path;
  if (table.abiVersion != kVideoTableAbiVersion)
    return module + " serves version " + std::to_string(table.abiVersion) +
           " of the video table; this program needs version " + std::to_string(kVideoTableAbiVersion) + ".";
  // A larger table passes, since the entries known here still lie within it.
  if (table.tableSize < sizeof(StillreelVideoTable))
    return module + " serves a video table of " + std::to_string(table.tableSize) + " bytes; this program needs " +
           std::to_string(sizeof(StillreelVideoTable)) + ".";
  return "";
}

}  // namespace

const StillreelVideoTable* LoadFrameServerModule(ModuleHandle& module, std::string* refusal) {
  // Drops any module held before, so a table obtained through it must no longer be used.
  module.reset();
  if (refusal) refusal->clear();
  std::string path = FrameServerModulePath();
  if (!FileExists(path)) return nullptr;
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call. The local handle
  // unloads the library on each early return below.
  ModuleHandle loaded(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!loaded) return nullptr;
  auto entry = reinterpret_cast<StillreelFrameServerEntry>(dlsym(loaded.get(), kFrameServerEntryName));
  const StillreelVideoTable* table = entry ? entry() : nullptr;
  if (!table) return nullptr;
  if (std::string why = TableRefusal(*table, path); !why.empty()) {
    if (refusal) *refusal = std::move(why);
    return nullptr;
  }
  // Ownership passes to the caller only on success, so a null result always leaves module empty.
  module = std::move(loaded);
  return table;
}

}  // namespace stillreel
