#pragma once
// The check of a batch run's --output-dir, made once before any video: a
// folder that cannot take new files would otherwise fail every video, each
// with its own line.
#include <optional>
#include <string>

namespace stillreel {

// The line that ends the run ("DIR: the output folder cannot be written:
// Permission denied"), or nothing when the folder, or the nearest folder
// above it that is there (the run makes the rest), takes new files. A path
// past the system's limits is left to each video's own line.
std::optional<std::string> RefuseOutputFolder(const std::string& outputFolder);

}  // namespace stillreel
