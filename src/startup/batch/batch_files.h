#pragma once
// Which videos a batch run makes pictures of, and where each picture goes.
#include <string>
#include <vector>

#include "startup/batch/batch_options.h"

namespace stillreel {

// A folder walk takes the file names whose extension is one of the options'
// extensions (startup/batch/batch_extensions.h).

struct BatchItem {
  std::string videoPath;
  std::string relativePath;  // below its PATH; a PATH that is a file: its name
  std::string outputRelative;  // below the output folder: relativePath, below its PATH's place (batch_places.h)
  std::string outputPath;
  bool walked = false;  // found by a folder walk, not named as a PATH
};

// A PATH that gave nothing to run: one line each.
struct BatchProblem {
  std::string path;
  std::string reason;
};

struct BatchSelection {
  std::vector<BatchItem> items;  // in run order: per PATH, bytewise by relative path; then the shard
  std::vector<BatchProblem> problems;
};

// Walks the PATHs (folders one level, or all the way with recursive; linked
// folders are not followed), sorts, takes the shard and names the outputs.
// Two videos that would share an output are both moved to the problems.
BatchSelection SelectBatchItems(const BatchOptions& options);

// Where the picture of a video goes: beside it, or the relative path (the
// item's outputRelative) below outputFolder.
std::string BatchOutputPath(const BatchOptions& options, const std::string& videoPath,
                            const std::string& relativePath);

}  // namespace stillreel
