#pragma once
// How far a container's index times run ahead of the frames' presentation
// times. An MP4's index (and the one FFmpeg builds while reading MPEG-TS)
// gives each keyframe's decode time, which comes before its presentation by
// the stream's reordering delay: two frames for x264's B-pyramid. Taken as a
// presentation time, a keyframe of the index then seems to start two frames
// before it shows, and the two frames before it seem to follow it: a seek
// for them lands on a keyframe shown after them, and a run of frames that
// reaches them by decoding on seeks instead, each time decoding the interval
// before again.
#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
}

#include "video/core/stream_timing.h"

namespace stillreel {

// The lead in stream ticks: how far the index's first entry lies before the
// first frame, at most the reordering delay's frames; 0 without an index, a
// delay, or an index of presentation times (Matroska's cues).
int64_t IndexLead(AVStream& stream, const StreamTiming& timing);

}  // namespace stillreel
