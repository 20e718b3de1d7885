/*
 * Applies one pixel budget in three ways: a message for a stated size that exceeds it, a cap on
 * decoder threads, and a record of the size FFmpeg last refused. That record is picked out of log
 * text and kept in process-wide atomics until another refusal or a reset, so the watch must start
 * before decoding does.
 */
#include "video/core/frame_size_limit.h"

#include "video/core/log_watch.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace stillreel {
namespace {

constexpr int64_t kBytesPerMegabyte = 1 << 20;
// av_image_check_size2's words when a size passes max_pixels.
constexpr const char* kRefusedSizeFormat = "exceeds specified max pixel count";
constexpr int64_t kNoSize = -1;

std::atomic<int64_t> refusedWidth{kNoSize}, refusedHeight{kNoSize};

void NoteRefusedSize(const char* line) {
  unsigned width = 0, height = 0;
  if (std::sscanf(line, "Picture size %ux%u", &width, &height) != 2) return;
  refusedWidth = width;
  refusedHeight = height;
}

void WatchForRefusedSize(void*, int, const char* format, va_list arguments) {
  // Tests the raw format first, so unrelated log lines are never formatted.
  if (!format || !std::strstr(format, kRefusedSizeFormat)) return;
  char line[256];
  std::vsnprintf(line, sizeof line, format, arguments);
  NoteRefusedSize(line);
}

}  // namespace

std::optional<std::string> OversizedFrameProblem(FrameSize size) {
  if (size.width <= 0 || size.height <= 0 || size.width * size.height <= kMaxDecodedPixels) return std::nullopt;
  return "the video's frames are " + std::to_string(size.width) + "x" + std::to_string(size.height) +
         " pixels, more than the " + std::to_string(kMaxDecodedPixels) + " pixels (" +
         std::to_string(kDecodeMemoryBudgetBytes / kBytesPerMegabyte) + " MB of memory) Stillreel decodes";
}

bool IsOversizedFrameProblem(const std::string& message) {
  // Recognises the message by its fixed opening and ending, so both must change together with the
  // wording above.
  return message.rfind("the video's frames are ", 0) == 0 && message.find(" Stillreel decodes") != std::string::npos;
}

int DecoderThreadsWithinBudget(int threads, FrameSize size) {
  const int64_t pixels = std::max<int64_t>(1, size.width * size.height);
  const int64_t held = kMaxDecodedPixels / pixels;  // pictures of this size the budget holds
  // With 16 threads asked for, 3840x2160 frames get 10, as 89478485 / 8294400 rounds down to 10. A
  // frame larger than the budget still gets one.
  return static_cast<int>(std::clamp<int64_t>(held, 1, std::max(1, threads)));
}

void WatchForOversizedFrames() { WatchLog(&WatchForRefusedSize); }

void ForgetRefusedFrameSize() {
  refusedWidth = kNoSize;
  refusedHeight = kNoSize;
}

std::optional<FrameSize> RefusedFrameSize() {
  const int64_t width = refusedWidth, height = refusedHeight;
  if (width == kNoSize || height == kNoSize) return std::nullopt;
  return FrameSize{width, height};
}

}  // namespace stillreel
