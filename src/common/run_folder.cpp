/*
 * Makes one private folder on first request and hands the same one out until it is removed. The
 * mutex covers both creation and removal, so concurrent first calls cannot make two folders.
 */
#include "common/run_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "common/path_helpers.h"

namespace stillreel {
namespace {

constexpr const char* kFolderTemplate = "stillreel-run-XXXXXX";

std::mutex g_mutex;
std::string g_folder;  // without the trailing "/"

}  // namespace

RunFolder PrivateRunFolder() {
  std::lock_guard lock(g_mutex);
  if (!g_folder.empty()) return {AddBackslash(g_folder), {}};
  const std::string parent = TempFolder();
  if (parent.empty())
    return {{}, "neither $XDG_RUNTIME_DIR nor the stillreel-" + std::to_string(geteuid()) +
                    " folder under $TMPDIR or /tmp is a folder of this user's own with mode 0700"};
  std::string folder = parent + kFolderTemplate;
  // mkdtemp makes the folder with mode 0700 under a fresh name.
  if (mkdtemp(folder.data()) == nullptr) return {{}, "cannot create a folder in " + parent + ": " + std::strerror(errno)};
  // Stored only once mkdtemp has replaced the X's in place, so a failed attempt leaves nothing
  // cached and the next call tries again.
  g_folder = folder;
  return {AddBackslash(g_folder), {}};
}

void RemoveRunFolder() {
  std::lock_guard lock(g_mutex);
  if (g_folder.empty()) return;
  const std::string file = AddBackslash(g_folder) + kRunFolderFileName;
  // The file goes first because rmdir removes only an empty folder.
  unlink(file.c_str());
  rmdir(g_folder.c_str());
  g_folder.clear();
}

}  // namespace stillreel
