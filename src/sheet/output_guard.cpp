/*
 * Compares the output path with both video paths through stat, which follows symbolic links, so a
 * link to the video counts as the video.
 */
#include "sheet/output_guard.h"

#include <sys/stat.h>

namespace stillreel {
namespace {

bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b {};
  // An inode number is unique only within its device, so both must match.
  return !path.empty() && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::optional<JobError> RefuseOutputPath(const std::string& outputPath, const std::string& inputPath,
                                            const std::string& openPath) {
  struct stat output {};
  if (stat(outputPath.c_str(), &output) != 0) return std::nullopt;  // nothing there yet
  // Tested before the file's kind, so that a video which is not a regular file is still reported
  // as the video.
  if (SameFile(output, inputPath) || SameFile(output, openPath))
    return JobError{MessageId::OutputOverwritesVideo, outputPath, "", {}};
  if (!S_ISREG(output.st_mode)) return JobError{MessageId::OutputNotPlainFile, outputPath, "", {}};
  return std::nullopt;
}

}  // namespace stillreel
