#pragma once
// What Stillreel reads of a Matroska file's layout itself, for the files whose
// clock restarts (see stream_timeline.h): FFmpeg's demuxer seeks only by
// time, and its index merges cues whose times repeat.
#include <cstdint>
#include <string>
#include <vector>

#include "video/core/media_file.h"

namespace stillreel {

// Where the clusters begin, from a walk over the segment's top-level
// elements; empty when the walk cannot be made (a damaged file, or clusters
// of unknown size).
std::vector<int64_t> MatroskaClusterStarts(const MediaFile& file);

// True when the clock runs back somewhere in the file: by the Cues in the
// order written, or by the clusters after a few byte positions of a file of
// this size (a cluster that starts no later than one before it), which also
// finds a restart between Cues entries. Cheap: it reads no cluster's data.
bool MatroskaClockRestarts(const MediaFile& file, int64_t size);

}  // namespace stillreel
