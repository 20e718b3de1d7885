#pragma once
// The largest picture a decoder may make, as a pixel count derived from the
// memory one decode may take: each decoded picture is held by the decoder (its
// references, one more per frame thread) and again as the packed frame it
// becomes, so a frame costs about kDecodeBytesPerPixel bytes a pixel. FFmpeg
// checks the count (AVCodecContext.max_pixels) on every frame it allocates, so
// a file whose frames declare a size its container does not state is caught
// too; a stream that states a larger size is refused before it decodes.
#include <cstdint>
#include <optional>
#include <string>

namespace stillreel {

inline constexpr int64_t kDecodeMemoryBudgetBytes = int64_t{1} << 30;
inline constexpr int64_t kDecodeBytesPerPixel = 12;
inline constexpr int64_t kMaxDecodedPixels = kDecodeMemoryBudgetBytes / kDecodeBytesPerPixel;  // 89 million

struct FrameSize {
  int64_t width = 0, height = 0;
};

// Nothing when frames of the size may be decoded; else the message naming the
// size and the limit, such as "the video's frames are 16000x16000 pixels, more
// than the 89478485 pixels (1024 MB of memory) Stillreel decodes".
std::optional<std::string> OversizedFrameProblem(FrameSize size);
bool IsOversizedFrameProblem(const std::string& message);

// Decoder threads for frames of the size: each frame thread holds a picture of
// its own, so threads beyond what the budget holds are not started.
int DecoderThreadsWithinBudget(int threads, FrameSize size);

// Watches FFmpeg's log for a frame the pixel limit refused (its size is said
// nowhere else) from now on (video/core/log_watch.h).
void WatchForOversizedFrames();
// The size of the last frame the pixel limit refused, if any.
std::optional<FrameSize> RefusedFrameSize();
// Forgets that size: a job's open of its video, so that the size another
// video's frames had is not told of this one's.
void ForgetRefusedFrameSize();

}  // namespace stillreel
