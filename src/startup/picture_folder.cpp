#include "startup/picture_folder.h"

#include "common/path_helpers.h"
#include "startup/command_line.h"

namespace stillreel {

std::string WindowOutputPath(const std::string& inputPath, const std::string& pictureFolder) {
  if (pictureFolder.empty()) return DefaultOutputPath(inputPath);
  return AddBackslash(pictureFolder) + DefaultOutputPath(TextAfterLast(inputPath, kPathSeparator));
}

}  // namespace stillreel
