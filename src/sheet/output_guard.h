#pragma once
// The job writes the picture at the output path; before any frame is taken it
// makes sure that this can never overwrite the video itself or something that
// is not a plain file.
#include <optional>
#include <string>

#include "common/job_error.h"

namespace stillreel {

// The refusal when the output path must be refused: it names the input file
// (same device and inode, through any link), or an existing entry that is not
// a regular file (a folder, FIFO, device or socket). Nothing otherwise.
std::optional<JobError> RefuseOutputPath(const std::string& outputPath, const std::string& inputPath,
                                            const std::string& openPath);

}  // namespace stillreel
