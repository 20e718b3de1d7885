#pragma once
// Where a file starts as players count its time: the earliest start of its
// audio and video streams (the container's start time), which may lie before
// the video's first frame (audio that starts first, or a remux whose audio
// priming moves the video a few tens of milliseconds later). A time read off
// a sheet counts from here, so that it can be typed into a player's seek box.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/ffmpeg/ffmpeg_handles.h"
#include "video/core/media_file.h"

namespace stillreel {

// The audio and video streams the header shows (cover pictures left out),
// taken before probing sets aside the streams it does not read.
std::vector<int> TimedStreamsOf(const AVFormatContext& format);

// The start of the earliest of timedStreams, in AV_TIME_BASE units; nothing
// when none has a known start. The video itself is left to the caller, whose
// first decoded frame is its start. QuickTime and AVI headers hold every
// stream's start; other containers are read from the top (a fresh demuxer on
// the shared file) until each stream has shown its first timestamp or
// kProbeBytes have gone by.
std::optional<int64_t> EarliestStreamStart(const std::shared_ptr<const MediaFile>& file,
                                           const AVFormatContext& probed, const std::vector<int>& timedStreams,
                                           int videoIndex);

// The file's start in the video's time base: the earliest stream's start when
// it lies before the video's first frame at firstPts (but within an hour of
// it), else the first frame itself.
int64_t FileStartPts(std::optional<int64_t> earliest, int64_t firstPts, AVRational timeBase);

}  // namespace stillreel
