#pragma once
// --skip-existing: which videos a batch run leaves, because the picture
// already at their picture path stands for them.
#include <string>

#include "startup/batch/batch_files.h"
#include "startup/batch/batch_options.h"
#include "startup/batch/batch_sound_only.h"

namespace stillreel {

// True when the picture at picturePath is whole and ours (it carries the mark
// of our own pictures), when with record the record beside it belongs to it,
// and when the record inside it names the video as it is now (its size and
// modification time). A picture made without a record says nothing of its
// video and is taken as it is. A path that cannot be looked at is not made:
// the video is made again, and its copy says why that fails.
bool AlreadyMade(const std::string& videoPath, const std::string& picturePath, bool record);

// Whether the run leaves the item: with --skip-existing, its picture (or its
// finished previews folder) is already there.
bool SkippedAsMade(const BatchOptions& options, const BatchItem& item);

// Whether the run leaves the item: made already, or no video
// (startup/batch/batch_sound_only.h).
inline bool SkippedInRun(const BatchOptions& options, const BatchItem& item) {
  return SkippedAsMade(options, item) || PassedByAsSoundOnly(item.videoPath, item.walked);
}

}  // namespace stillreel
