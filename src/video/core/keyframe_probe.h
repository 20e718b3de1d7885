#pragma once
// Where the container's own index puts a keyframe: for a picture with no
// label (a file manager's thumbnail), a frame a decode can start from costs
// one frame's decode where the exact frame a little later can cost a whole
// group of pictures.
#include <cstdint>
#include <optional>
#include <string>

namespace stillreel {

// The presentation time, in microseconds after the first frame's start, of
// the first keyframe at or after the share `from` of the duration the
// container states and before the share `before` of it (0.1 and 0.2: between
// a tenth and a fifth of the way), found by a seek of the file at path (a file
// FFmpeg reads) and a read of the packets after it, so that no frame count
// need be measured; nothing when there is none there, or the file cannot say.
std::optional<int64_t> KeyframeTimeWithin(const std::string& path, double from, double before);

}  // namespace stillreel
