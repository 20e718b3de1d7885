#include "startup/batch/output_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/message_catalogue.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;

// The folder itself, or the nearest one above it that is there; a relative
// path with nothing above it stands on the working folder.
fs::path NearestThere(fs::path folder, std::error_code& error) {
  while (!fs::exists(folder, error) && !error) {
    const fs::path parent = folder.parent_path();
    if (parent.empty()) return ".";
    if (parent == folder) break;
    folder = parent;
  }
  return folder;
}

}  // namespace

std::optional<std::string> RefuseOutputFolder(const std::string& outputFolder) {
  if (outputFolder.empty()) return std::nullopt;
  std::error_code error;
  const fs::path folder = NearestThere(outputFolder, error);
  int problem = error.value();
  if (!problem && !fs::is_directory(folder, error)) problem = error ? error.value() : ENOTDIR;
  if (!problem && faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) problem = errno;
  if (problem == 0 || problem == ENAMETOOLONG) return std::nullopt;
  return outputFolder + ": " + CatalogueText(MessageId::OutputFolderNotWritable) + ": " + std::strerror(problem);
}

}  // namespace stillreel
