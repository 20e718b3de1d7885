#pragma once
// The presentation times of a stream's first and last frames, as decoding
// gives them: the first from the top of the file, the last by decoding only
// the end of the file (from a keyframe shortly before the end the container
// reports, stepping further back when that shows nothing), so that a long
// file is not read through and a truncated one is measured as it is. The two
// are measured apart: the first is cheap, the last costs a seek and a decode
// of the file's end, so it is left until the length is wanted.
#include <cstdint>
#include <optional>

#include "video/core/video_decoder.h"

namespace stillreel {

struct StreamExtent {
  int64_t firstPts = 0;
  int64_t lastPts = 0;
};

// Needs a freshly opened decoder with its codec; moves its position.
std::optional<int64_t> MeasureFirstFrame(VideoDecoder& decoder);

// The last frame: its presentation time, and its packet's duration (0 when
// the packet states none). FFmpeg's frames carry no duration of their own.
struct LastFrame {
  int64_t pts = 0;
  int64_t duration = 0;
};

// Needs a decoder with its codec, at any position; moves its position. Never
// earlier than firstPts.
std::optional<LastFrame> MeasureLastFrame(VideoDecoder& decoder, int64_t firstPts);

// Where the container says the stream ends, in the stream's time base.
std::optional<int64_t> ReportedStreamEnd(const VideoDecoder& decoder);

// Without a decoder: the first and last times the container's header gives.
StreamExtent EstimateStreamExtent(const VideoDecoder& decoder);

}  // namespace stillreel
