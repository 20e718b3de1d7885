#pragma once
// What Stillreel reads of a Matroska file's layout itself, for the files whose
// clock restarts (see stream_timeline.h): FFmpeg's demuxer seeks only by
// time, and its index merges cues whose times repeat.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "video/core/media_file.h"

namespace stillreel {

// Where the clusters begin, from a walk over the segment's top-level
// elements; empty when the walk cannot be made (a damaged file, or clusters
// of unknown size).
std::vector<int64_t> MatroskaClusterStarts(const MediaFile& file);

// True when the segment's seek head names Cues that list a time: FFmpeg's
// demuxer then seeks by them, and without them a seek by time parses every
// cluster on the way.
bool MatroskaHasCues(const MediaFile& file);

// Where the first cluster at or after byte pos starts, when one starts within
// a quarter of a megabyte of it.
std::optional<int64_t> MatroskaClusterAfter(const MediaFile& file, int64_t pos);

// True when the clock runs back somewhere in the file: by the Cues in the
// order written, or by the clusters after a few byte positions of a file of
// this size (a cluster that starts no later than one before it), which also
// finds a restart between Cues entries. Cheap: it reads no cluster's data.
bool MatroskaClockRestarts(const MediaFile& file, int64_t size);

}  // namespace stillreel
