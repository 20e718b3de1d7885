// SplitPlan: how many workers, with how many decoder threads, over which runs.
#include <gtest/gtest.h>

#include <numeric>

#include "video/core/plan_deal.h"
#include "video/core/plan_split.h"

namespace stillreel {
namespace {

struct SplitCase {
  size_t frames;
  int cores;
  int64_t framesInBudget;
  size_t workers;
  int threads;
};

const SplitCase kSplitCases[] = {
    {0, 15, 100, 0, 1},     // nothing planned
    {1, 15, 100, 0, 1},     // a single still: no workers
    {9, 15, 11, 9, 1},      // a 3x3 sheet whose frames all fit the budget
    {9, 4, 11, 4, 1},       // fewer cores than frames
    {3, 15, 100, 3, 5},     // the cores left over go to each worker's decoder
    {2, 1, 100, 1, 1},      // one core
    {100, 15, 5, 1, 15},    // a budget of 5 frames: one worker decoding ahead
    {100, 15, 60, 2, 7},    // the second run of 50 fits 60, three runs of 34 do not
    {4, 64, 1000, 4, 16},   // a decoder's threads stay within FFmpeg's advised 16
    {100, 64, 1000, 64, 1},
    {10, 0, 100, 1, 1},     // no core count known
};

TEST(SplitPlan, WorkersThreadsAndRunsFitTheCoresAndTheBudget) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.cores << " cores, budget " << c.framesInBudget);
    PlanSplit split = SplitPlan(c.frames, c.cores, c.framesInBudget);
    ASSERT_EQ(split.runs.size(), c.workers);
    if (c.workers == 0) continue;
    EXPECT_EQ(split.decoderThreads, c.threads);
    EXPECT_LE(static_cast<int64_t>(split.runs.size()) * split.decoderThreads, std::max(c.cores, 1));
    size_t next = 0, shortest = c.frames, longest = 0;
    for (const IndexRun& run : split.runs) {
      EXPECT_EQ(run.begin, next) << "runs are contiguous and in order";
      ASSERT_GT(run.end, run.begin);
      shortest = std::min(shortest, run.end - run.begin);
      longest = std::max(longest, run.end - run.begin);
      next = run.end;
    }
    EXPECT_EQ(next, c.frames) << "the runs cover every frame";
    EXPECT_LE(longest - shortest, 1u) << "runs are even";
  }
}

}  // namespace
}  // namespace stillreel

namespace stillreel {
namespace {

// The cores left over go where the decoding is longest, and those runs start first.
TEST(ThreadsByWork, LongRunsGetTheSpareCoresAndStartFirst) {
  struct Case {
    std::vector<int64_t> work;
    int cores;
    std::vector<int> threads;
    std::vector<size_t> order;
  } cases[] = {
      {{1, 1, 1}, 3, {1, 1, 1}, {0, 1, 2}},                    // no core to spare
      {{1, 1, 1}, 7, {3, 2, 2}, {0, 1, 2}},                    // equal work: shared out evenly
      {{1, 185, 1, 60}, 10, {1, 6, 1, 2}, {1, 3, 0, 2}},       // long runs first and with more
      {{0, 0}, 1, {1, 1}, {0, 1}},                             // fewer cores than runs: one each still
      {{1000}, 64, {kMaxWorkerDecoderThreads}, {0}},           // within FFmpeg's advised limit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ThreadsByWork(c.work, c.cores), c.threads) << c.cores;
    EXPECT_EQ(StartOrder(c.work), c.order) << c.cores;
  }
}

}  // namespace
}  // namespace stillreel

namespace stillreel {
namespace {

// Keyframes every 250 frames; the frames of a 3x3 sheet of 500 frames.
const std::vector<int64_t> kKeyframes = {0, 250};
const std::vector<int64_t> kNine = {50, 100, 150, 200, 250, 300, 350, 400, 450};

std::vector<IndexRun> Singles(size_t count) {
  std::vector<IndexRun> runs;
  for (size_t i = 0; i < count; ++i) runs.push_back({i, i + 1});
  return runs;
}

TEST(RunWork, CountsTheFramesDecodedFromTheKeyframeOrTheFrameBefore) {
  EXPECT_EQ(RunWork({3, 4}, kNine, kKeyframes), 201);         // 200 decodes 0..200
  EXPECT_EQ(RunWork({0, 4}, kNine, kKeyframes), 201);         // 50..200 decode on from 50
  EXPECT_EQ(RunWork({3, 6}, kNine, kKeyframes), 201 + 1 + 50);  // 250 is a keyframe
  EXPECT_EQ(RunWork({0, 1}, kNine, {}), 1);                   // no index: each frame alone
}

// Neighbours in one keyframe's span are joined while the joined run is no
// longer than the longest run was; without an index nothing is joined.
TEST(JoinRunsSharingKeyframes, JoinsRunsOfOneSpanWithinTheLongestRun) {
  const std::vector<IndexRun> joined = JoinRunsSharingKeyframes(Singles(9), kNine, kKeyframes);
  const std::vector<IndexRun> expected = {{0, 4}, {4, 9}};
  EXPECT_EQ(joined.size(), expected.size());
  for (size_t i = 0; i < std::min(joined.size(), expected.size()); ++i) {
    EXPECT_EQ(joined[i].begin, expected[i].begin) << i;
    EXPECT_EQ(joined[i].end, expected[i].end) << i;
  }
  EXPECT_EQ(JoinRunsSharingKeyframes(Singles(9), kNine, {}).size(), 9u);
  // A run that reaches into the next one's span from an earlier span: joining
  // would put the second run's frame after all of the first run's work.
  const std::vector<IndexRun> twoRuns = {{0, 2}, {2, 3}};
  const std::vector<int64_t> three = {100, 300, 310};
  EXPECT_EQ(JoinRunsSharingKeyframes(twoRuns, three, kKeyframes).size(), 2u);
}

}  // namespace
}  // namespace stillreel

namespace stillreel {
namespace {

// A big sheet whose runs would not fit the budget is dealt out in chunks:
// the chunks the other workers hold next fit the budget, and every frame is
// dealt once, in order, chunk after chunk to worker after worker.
TEST(DealPlan, BigSheetsGetEveryWorkerTheChunksInFlightFit) {
  const struct {
    size_t frames;
    int cores;
    int64_t framesInBudget;
    size_t workers;  // 0: no deal, contiguous runs serve
    size_t chunk;
  } cases[] = {
      {100, 15, 5, 6, 1},       // own-size 10x10 of 1080p in 32 MB: five frames wait
      {1600, 15, 539, 15, 38},  // 40x40 at 192x108
      {100, 15, 60, 15, 4},     // contiguous runs give two workers
      {9, 15, 11, 0, 0},        // a 3x3 whose frames all fit: a worker each already
      {100, 15, 0, 0, 0},       // nothing may wait: one worker decoding ahead
      {100, 1, 5, 0, 0},        // one core
      {1, 15, 5, 0, 0},
      {10, 4, 1, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.cores << " cores, budget " << c.framesInBudget);
    const std::optional<PlanDeal> deal = DealPlan(c.frames, c.cores, c.framesInBudget);
    ASSERT_EQ(deal.has_value(), c.workers > 0);
    if (!deal) continue;
    EXPECT_EQ(deal->workers, c.workers);
    EXPECT_EQ(deal->chunk, c.chunk);
    EXPECT_LE(static_cast<int64_t>((deal->workers - 1) * deal->chunk), c.framesInBudget);
    std::vector<int64_t> indexes(c.frames);
    std::iota(indexes.begin(), indexes.end(), int64_t{0});
    const std::vector<std::vector<IndexRun>> runs = DealtRuns(indexes, {}, *deal);  // keyframes unknown
    ASSERT_EQ(runs.size(), deal->workers);
    std::vector<size_t> next(deal->workers, 0);
    size_t begin = 0;
    for (size_t i = 0; begin < c.frames; ++i) {
      const size_t worker = i % deal->workers;
      ASSERT_LT(next[worker], runs[worker].size()) << "chunk " << i;
      const IndexRun& run = runs[worker][next[worker]++];
      EXPECT_EQ(run.begin, begin);
      EXPECT_EQ(run.end, std::min(c.frames, begin + deal->chunk));
      begin = run.end;
    }
    for (size_t w = 0; w < deal->workers; ++w) EXPECT_EQ(next[w], runs[w].size()) << "worker " << w;
  }
}

// Where the keyframes are known a chunk is made of whole keyframe intervals:
// no interval is split between two workers, however big it is.
TEST(DealtRuns, ChunksAreWholeKeyframeIntervals) {
  using Runs = std::vector<std::vector<IndexRun>>;
  const struct {
    const char* what;
    std::vector<int64_t> indexes;
    std::vector<int64_t> keyframes;
    PlanDeal deal;
    Runs expected;
  } cases[] = {
      {"intervals joined while they fit the chunk",
       {10, 20, 30, 110, 120, 210, 220, 230, 240},
       {0, 100, 200},
       {2, 5},
       {{{0, 5}}, {{5, 9}}}},
      {"an interval bigger than the chunk stays whole, and no more workers deal than such chunks fit the budget",
       {0, 10, 20, 30, 40, 50, 60, 70, 110, 120},
       {0, 100},
       {2, 3},
       {{{0, 8}, {8, 10}}}},
      {"long intervals: as many workers as the budget holds their chunks",
       {0, 10, 20, 30, 110, 120, 130, 140, 210, 220, 230, 240, 310, 320, 330, 340},
       {0, 100, 200, 300},
       {5, 2},
       {{{0, 4}, {12, 16}}, {{4, 8}}, {{8, 12}}}},
      {"a chunk ends before the interval that would overfill it",
       {10, 20, 110, 120, 130, 210, 310, 320},
       {0, 100, 200, 300},
       {3, 3},
       {{{0, 2}}, {{2, 5}}, {{5, 8}}}},
      {"dealt round the workers in turn", {10, 110, 210, 310, 410}, {0, 100, 200, 300, 400}, {2, 1},
       {{{0, 1}, {2, 3}, {4, 5}}, {{1, 2}, {3, 4}}}},
      {"frames before the first keyframe go together", {10, 20, 60, 70}, {50}, {3, 2}, {{{0, 2}}, {{2, 4}}}},
      {"one interval: one worker, none idle", {10, 20, 30, 40}, {0}, {4, 1}, {{{0, 4}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Runs runs = DealtRuns(c.indexes, c.keyframes, c.deal);
    ASSERT_EQ(runs.size(), c.expected.size());
    for (size_t w = 0; w < runs.size(); ++w) {
      ASSERT_EQ(runs[w].size(), c.expected[w].size()) << "worker " << w;
      for (size_t i = 0; i < runs[w].size(); ++i) {
        EXPECT_EQ(runs[w][i].begin, c.expected[w][i].begin) << "worker " << w << ", chunk " << i;
        EXPECT_EQ(runs[w][i].end, c.expected[w][i].end) << "worker " << w << ", chunk " << i;
      }
    }
  }
}

}  // namespace
}  // namespace stillreel
