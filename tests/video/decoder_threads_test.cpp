// Where no thread can be started (a process limit reached), the decoder still
// opens, with one thread, and decodes. The limit is set in a child process;
// root is not held to it, so the child first becomes an ordinary user.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <thread>

#include "video/core/video_decoder.h"
#include "video_test_support.h"

namespace stillreel {
namespace {

enum ChildStatus { kDecoded = 0, kNoContainer = 10, kNoLimit, kThreadsStillStart, kNoCodec, kNoFrame };

constexpr uid_t kNobody = 65534;

bool LimitThreadsToNone() {
  if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return false;
  const rlimit one{1, 1};  // this process alone: no further thread or process
  return setrlimit(RLIMIT_NPROC, &one) == 0;
}

bool ThreadStarts() {
  try {
    std::thread([] {}).join();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// Runs in the child; _exit skips the leak check at exit, which needs a thread.
[[noreturn]] void DecodeUnderTheLimit(int threads) {
  VideoDecoder decoder;
  if (!decoder.Open(test_support::Fixture("h264_bframes.mp4")) || !decoder.SelectFirstVideoStream()) _exit(kNoContainer);
  if (!LimitThreadsToNone()) _exit(kNoLimit);
  if (ThreadStarts()) _exit(kThreadsStillStart);
  if (!decoder.OpenCodec(threads)) _exit(kNoCodec);
  FramePtr frame = MakeFrame();
  int64_t pts = 0;
  _exit(decoder.Next(*frame, pts) == DecodeStatus::Frame ? kDecoded : kNoFrame);
}

TEST(DecoderThreadsTest, DecoderOpensWithOneThreadWhenNoThreadCanStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DecodeUnderTheLimit(4), ::testing::ExitedWithCode(kDecoded), "");
}

}  // namespace
}  // namespace stillreel
