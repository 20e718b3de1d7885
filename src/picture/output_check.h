#pragma once
// The one check of every path a picture or its record is written to, made
// before any frame is taken and again, for the entry itself, at the moment of
// the replace (picture/replace_file.h): a write may never overwrite the video
// itself, nor replace something that is not a plain file.
#include <sys/stat.h>

#include <optional>
#include <string>

#include "common/job_error.h"

namespace stillreel {

// The refusal when the output path must be refused: it names the input file
// (same device and inode, through any link or under another name), or an
// existing entry that is not a regular file (a folder, FIFO, device or socket,
// also at the end of a link). "-" is standard output (picture/standard_output.h),
// refused when it is closed, a terminal or the video. Nothing otherwise.
std::optional<JobError> RefuseOutputPath(const std::string& outputPath, const std::string& inputPath,
                                         const std::string& openPath);

// The rule for a path the program chose itself (the video's name with ".jpg",
// or a batch's picture path), not one the user named: a file there that is
// not a picture of ours (no mark, as every picture made before the mark) is
// never replaced unasked. The refusal naming the file, or nothing when the
// path is free, holds a marked picture or a link (replaced, its target kept),
// or was named by the user.
std::optional<JobError> RefuseForeignPicture(const std::string& outputPath, bool derived);

// The rule for the entry found at the path when it is replaced (lstat's
// view): a regular file or a symbolic link (replaced, its target kept) may go;
// anything else is never replaced. Why not, or nothing.
std::optional<std::string> RefuseReplacedEntry(const struct stat& entry);

}  // namespace stillreel
