#pragma once
// A batch run in the previews mode (--previews): each video's previews folder
// is named as its picture would be, with ".trickplay" in place of ".jpg", and
// a copy of the program makes it (kPreviewsItemFlag).
#include <string>
#include <vector>

#include "startup/batch/batch_files.h"
#include "startup/batch/batch_options.h"

namespace stillreel {

std::string BatchPreviewsFolder(const std::string& outputPath);

// What --skip-existing finds: the picture, or in the previews mode a
// finished previews folder of the video as it is now (previews/previews_job.h).
bool BatchOutputExists(const BatchOptions& options, const std::string& videoPath, const std::string& outputPath);

// The arguments of the copy that makes one video's previews, the program first.
std::vector<std::string> PreviewsItemArguments(const BatchOptions& options, const std::string& program,
                                               const BatchItem& item);

}  // namespace stillreel
