/*
 * Builds the path of a window job's picture by handing DefaultOutputPath either the whole video
 * path or, when a folder is set, only the file name.
 */
#include "startup/picture_folder.h"

#include "common/path_helpers.h"
#include "startup/command_line.h"

namespace stillreel {

std::string WindowOutputPath(const std::string& inputPath, const std::string& pictureFolder,
                             const std::string& formatText) {
  if (pictureFolder.empty()) return DefaultOutputPath(inputPath, formatText);
  return AddBackslash(pictureFolder) + DefaultOutputPath(TextAfterLast(inputPath, kPathSeparator), formatText);
}

}  // namespace stillreel
