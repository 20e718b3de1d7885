#pragma once
// The rate of frames that are evenly spaced. A container's average rate is
// its frame count over its duration, and the duration counts the last frame's
// own length: 62 frames exactly 1/24 s apart whose last one lasts 3 ms
// average 24.36 frames a second, which would time every frame after the
// first wrongly and count a 63rd. When the container indexes every frame (as
// MP4's sample table does), the frames are evenly spaced when every step
// between neighbours is the same, and that step is the rate.
#include <optional>

extern "C" {
#include <libavformat/avformat.h>
}

namespace stillreel {

// The rate of the stream's frames when its index holds every frame (as many
// entries as the stream states frames, at least two) and they are all the
// same step apart; nothing otherwise.
std::optional<AVRational> EvenSpacingRate(AVStream& stream);

}  // namespace stillreel
