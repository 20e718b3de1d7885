// ShareDecoders: workers and decoder threads from the frame size, the frames,
// the cores and the memory.
#include <gtest/gtest.h>

#include <algorithm>

#include "video/core/decoder_share.h"
#include "video/core/plan_split.h"

namespace stillreel {
namespace {

// The sizes span the memory budget's range: the first three sit on its floor, kUhd between the
// limits and k8K on the cap.
constexpr FrameSize kSd{320, 240}, kHd{1280, 720}, kFullHd{1920, 1080}, kUhd{3840, 2160}, k8K{7680, 4320};

// The last two fields are the wanted result. The threads are the total over all workers, not the
// number each one gets: 2 workers with 32 threads means 16 each.
struct ShareCase {
  const char* what;
  FrameSize frame;
  size_t frames;
  int cores;
  int workers;
  int threads;
};

// The memory is the budget the plan gives frames of the size.
const ShareCase kShareCases[] = {
    {"a still of 1080p: the cores, at most 8", kFullHd, 1, 15, 0, 8},
    {"a still on 4 cores", kFullHd, 1, 4, 0, 4},
    {"nothing planned decodes alone", kFullHd, 0, 15, 0, 8},
    {"no core count known", kFullHd, 1, 0, 0, 1},
    {"an 8K still: the threads whose pictures fit the decode budget", k8K, 1, 15, 0, 2},
    {"10x10 of 1080p: threads first, then a worker more for a few of them", kFullHd, 100, 15, 3, 13},
    {"3x3 of 1080p: the same memory bound", kFullHd, 9, 15, 3, 13},
    {"3x3 of 720p: a worker a frame, the cores left over shared", kHd, 9, 15, 9, 15},
    {"40x40 of 720p: the memory holds fewer workers than cores", kHd, 1600, 15, 12, 15},
    {"3x3 of 4K: the threads whose pictures fit, a budget that grows with the frame", kUhd, 9, 15, 4, 10},
    {"3x3 of 8K: the decode budget's pictures, one worker", k8K, 9, 15, 1, 2},
    {"small frames on 4 cores: a worker a core", kSd, 9, 4, 4, 4},
    {"small frames, few of them: the cores go to their threads", kSd, 3, 15, 3, 15},
    {"two frames on 64 cores: at most 16 threads a worker", kSd, 2, 64, 2, 32},
    {"unknown size counts as small", FrameSize{}, 100, 15, 15, 15},
};

TEST(ShareDecoders, WorkersAndThreadsFollowFrameSizeFramesCoresAndMemory) {
  for (const ShareCase& c : kShareCases) {
    SCOPED_TRACE(c.what);
    const DecoderShare share = ShareDecoders({c.frame, c.frames, c.cores, WorkersMemoryBudget(c.frame)});
    EXPECT_EQ(share.workers, c.workers);
    EXPECT_EQ(share.threads, c.threads);
    // An unknown core count is passed as 0 and still has to give one thread, so the bound is at
    // least 1.
    EXPECT_LE(share.threads, std::max(c.cores, 1));
    // No workers means the frame is decoded alone, as for a still, so the checks per worker do not
    // apply.
    if (share.workers == 0) continue;
    EXPECT_GE(share.threads, share.workers);  // every worker has a thread
    EXPECT_LE(share.ThreadsEach(), kMaxWorkerDecoderThreads);
    // What the workers are reckoned to take stays within their budget.
    const int64_t pixels = std::max<int64_t>(1, c.frame.width) * std::max<int64_t>(1, c.frame.height);
    // Both costs grow with the pixel count, so they are summed per pixel first. A side of 0 counts
    // as 1, and the product is 64-bit because an 8K frame's bytes can pass the 32-bit range.
    EXPECT_LE(pixels * (kWorkerBytesPerPixel * share.workers + kThreadBytesPerPixel * share.threads),
              WorkersMemoryBudget(c.frame));
  }
}

// Varies only the memory of the 100-frame 1080p case, which gets 3 workers and 13 threads with its
// normal budget.
TEST(ShareDecoders, LessMemoryMeansFewerWorkersThenFewerThreadsButNeverNone) {
  const int64_t budget = WorkersMemoryBudget(kFullHd);
  const DecoderShare half = ShareDecoders({kFullHd, 100, 15, budget / 2});
  EXPECT_EQ(half.workers, 1);
  EXPECT_EQ(half.threads, 7);  // the threads give way before the one worker does
  const DecoderShare twice = ShareDecoders({kFullHd, 100, 15, budget * 2});
  // With twice the memory the 15 cores become the limit for the threads, while the workers are
  // still held below the core count.
  EXPECT_EQ(twice.workers, 10);
  EXPECT_EQ(twice.threads, 15);
  // Even a budget of 0 must leave one worker with one thread, or the planned frames would have
  // nobody to decode them.
  const DecoderShare starved = ShareDecoders({kFullHd, 100, 15, 0});
  EXPECT_EQ(starved.workers, 1);
  EXPECT_EQ(starved.threads, 1);
}

TEST(WorkersMemoryBudget, FollowsTheFrameSizeBetweenAFloorAndTheDecodeBudget) {
  EXPECT_EQ(WorkersMemoryBudget(kSd), kMinWorkersMemoryBytes);
  EXPECT_EQ(WorkersMemoryBudget(kHd), kMinWorkersMemoryBytes);
  EXPECT_EQ(WorkersMemoryBudget(kFullHd), kMinWorkersMemoryBytes);
  // The first factor is int64_t so that the whole product is reckoned in 64 bits; the pixels alone
  // are 8,294,400 before the bytes are counted.
  EXPECT_EQ(WorkersMemoryBudget(kUhd), int64_t{3840} * 2160 * kWorkersBytesPerPixel);
  EXPECT_EQ(WorkersMemoryBudget(k8K), kDecodeMemoryBudgetBytes);
  // These 10,000,000,000 pixels do not fit in 32 bits, so the case also shows that the cap holds
  // where a narrower product would wrap.
  EXPECT_EQ(WorkersMemoryBudget({100000, 100000}), kDecodeMemoryBudgetBytes);  // past the pixel limit
}

}  // namespace
}  // namespace stillreel
