#include "picture/output_check.h"

#include <unistd.h>

#include "common/closed_output.h"
#include "picture/picture_mark.h"
#include "picture/standard_output.h"

namespace stillreel {
namespace {

bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b {};
  return !path.empty() && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsInput(const struct stat& entry, const std::string& inputPath, const std::string& openPath) {
  return SameFile(entry, inputPath) || SameFile(entry, openPath);
}

// Standard output is no path: it is refused when it is a terminal, which
// would show the bytes, and when the shell made it the video itself
// (`>> clip.mp4`).
std::optional<JobError> RefuseStandardOutput(const std::string& inputPath, const std::string& openPath) {
  const int fd = StandardOutputDescriptor();
  struct stat entry {};
  if (StandardOutputClosedAtStart() || fstat(fd, &entry) != 0)
    return JobError{MessageId::StandardOutputClosed, "", "", {}};
  if (isatty(fd) == 1) return JobError{MessageId::StandardOutputIsTerminal, "", "", {}};
  if (IsInput(entry, inputPath, openPath)) return JobError{MessageId::OutputOverwritesVideo, inputPath, "", {}};
  return std::nullopt;
}

}  // namespace

std::optional<JobError> RefuseOutputPath(const std::string& outputPath, const std::string& inputPath,
                                         const std::string& openPath) {
  if (IsStandardOutput(outputPath)) return RefuseStandardOutput(inputPath, openPath);
  // The entry itself (another name of the video) and what a link there leads to.
  struct stat entry {}, followed {};
  const bool exists = lstat(outputPath.c_str(), &entry) == 0;
  const bool leads = stat(outputPath.c_str(), &followed) == 0;
  if (!exists) return std::nullopt;  // nothing there yet
  if (IsInput(entry, inputPath, openPath) || (leads && IsInput(followed, inputPath, openPath)))
    return JobError{MessageId::OutputOverwritesVideo, outputPath, "", {}};
  if (RefuseReplacedEntry(entry) || (leads && !S_ISREG(followed.st_mode)))
    return JobError{MessageId::OutputNotPlainFile, outputPath, "", {}};
  return std::nullopt;
}

std::optional<JobError> RefuseForeignPicture(const std::string& outputPath, bool derived) {
  struct stat entry {};
  // A link there is replaced as ever, its target kept: nothing is lost.
  if (!derived || IsStandardOutput(outputPath) || lstat(outputPath.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) return std::nullopt;
  if (ReadPictureMarkOfFile(outputPath)) return std::nullopt;
  return JobError{MessageId::ForeignPicture, outputPath, "", {}};
}

std::optional<std::string> RefuseReplacedEntry(const struct stat& entry) {
  if (S_ISREG(entry.st_mode) || S_ISLNK(entry.st_mode)) return std::nullopt;
  return std::string("the entry there is not a plain file");
}

}  // namespace stillreel
