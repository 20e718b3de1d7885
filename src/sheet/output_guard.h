#pragma once
// The job writes BMP frames and then the JPEG at the output path; before any
// frame is taken it makes sure that this can never overwrite the video itself
// or something that is not a plain file.
#include <optional>
#include <string>

namespace stillreel {

// The message to show when the output path must be refused: it names the
// input file (same device and inode, through any link), or an existing entry
// that is not a regular file (a folder, FIFO, device or socket). Nothing otherwise.
std::optional<std::string> RefuseOutputPath(const std::string& outputPath, const std::string& inputPath,
                                            const std::string& openPath);

}  // namespace stillreel
