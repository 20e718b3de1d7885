// PlannedFrames: the meeting point of the decoding workers and the asking
// thread. Workers stand in as plain threads here; a frame is just bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "video/core/planned_frames.h"

namespace stillreel {
namespace {

using namespace std::chrono_literals;

constexpr auto kStillBlocked = 50ms;   // long enough to see a worker wait
constexpr auto kSoonEnough = 10s;      // far longer than a wake-up ever takes

std::vector<uint8_t> Bytes(size_t size, uint8_t value) { return std::vector<uint8_t>(size, value); }

// Admit on a thread of its own, as a worker calls it.
std::future<bool> AdmitElsewhere(PlannedFrames& frames, size_t id, int64_t bytes) {
  return std::async(std::launch::async, [&frames, id, bytes] { return frames.Admit(id, bytes); });
}

bool Blocked(std::future<bool>& admit) { return admit.wait_for(kStillBlocked) == std::future_status::timeout; }
bool Released(std::future<bool>& admit) { return admit.wait_for(kSoonEnough) == std::future_status::ready; }

TEST(PlannedFrames, TheNextTurnsFrameIsAdmittedOverAFullBudgetAndOthersWaitForRoom) {
  PlannedFrames frames({10, 20, 30}, 100, 100);  // ids: 10 -> 0, 20 -> 1, 30 -> 2
  ASSERT_TRUE(frames.Admit(2, 100));               // room for one frame
  frames.Publish(2, Bytes(100, 3));
  std::future<bool> second = AdmitElsewhere(frames, 1, 100);
  EXPECT_TRUE(Blocked(second)) << "a frame that does not fit must wait";
  ASSERT_TRUE(frames.Admit(0, 100)) << "the next turn's frame is admitted even over a full budget";
  frames.Publish(0, Bytes(100, 1));
  PlannedFrames::Taken first = frames.Take(10);
  ASSERT_TRUE(first.planned && first.dib);
  EXPECT_EQ(first.dib->front(), 1);
  ASSERT_TRUE(Released(second)) << "turn 20 is now next";
  EXPECT_TRUE(second.get());
  frames.Publish(1, Bytes(100, 2));
  EXPECT_EQ(frames.Take(20).dib->front(), 2);
  EXPECT_EQ(frames.Take(30).dib->front(), 3);
}

TEST(PlannedFrames, AFrameAskedTwiceIsKeptAndCountedUntilItsLastTurn) {
  PlannedFrames frames({5, 5, 7}, 100, 10);  // ids: 5 -> 0, 7 -> 1
  ASSERT_TRUE(frames.Admit(0, 10));
  frames.Publish(0, Bytes(10, 5));
  std::future<bool> seven = AdmitElsewhere(frames, 1, 10);
  PlannedFrames::Taken once = frames.Take(5);
  EXPECT_TRUE(Blocked(seven)) << "frame 5 is still asked for once more, and still fills the budget";
  PlannedFrames::Taken twice = frames.Take(5);
  ASSERT_TRUE(once.dib && twice.dib);
  EXPECT_EQ(once.dib, twice.dib);
  ASSERT_TRUE(Released(seven));
  EXPECT_TRUE(seven.get());
}

TEST(PlannedFrames, StoppingWakesAWaitingWorkerWithARefusal) {
  PlannedFrames frames({1, 2}, 10, 0);
  std::future<bool> waiting = AdmitElsewhere(frames, 1, 1);
  ASSERT_TRUE(Blocked(waiting));
  frames.Stop();
  ASSERT_TRUE(Released(waiting));
  EXPECT_FALSE(waiting.get());
  EXPECT_FALSE(frames.Admit(0, 1)) << "once stopping, nothing more is admitted";
}

TEST(PlannedFrames, EachTurnGivesItsFrameANullOrLeavesTheFetchToTheCaller) {
  // 3 and 4 decodable; -1 and 9 lie outside the 9 frames.
  PlannedFrames frames({-1, 3, 9, 4, 8}, 9, 1000);  // ids: 3 -> 0, 4 -> 1, 8 -> 2
  ASSERT_EQ(frames.SortedIndexes(), (std::vector<int64_t>{3, 4, 8}));
  EXPECT_FALSE(frames.Take(3).planned) << "3 is not the next turn's index";
  PlannedFrames::Taken outside = frames.Take(-1);
  EXPECT_TRUE(outside.planned && !outside.dib);
  frames.PublishFailure(0);
  PlannedFrames::Taken failed = frames.Take(3);
  EXPECT_TRUE(failed.planned && !failed.dib) << "a frame that cannot be had is null at its turn";
  EXPECT_TRUE(frames.Take(9).planned);
  frames.HandBack(1);
  EXPECT_FALSE(frames.Take(4).planned) << "a frame handed back is fetched by the caller";
  frames.Publish(2, Bytes(4, 8));
  EXPECT_EQ(frames.Take(8).dib->size(), 4u);
}

TEST(PlannedFrames, ARunIsDecodedInTheOrderItsFramesAreFirstAskedFor) {
  PlannedFrames frames({30, 10, 20, 10, 40}, 100, 0);  // ids: 10 -> 0, 20 -> 1, 30 -> 2, 40 -> 3
  EXPECT_EQ(frames.InAskedOrder(0, 3), (std::vector<size_t>{2, 0, 1}));
  EXPECT_EQ(frames.InAskedOrder(1, 4), (std::vector<size_t>{2, 1, 3}));
}

TEST(PlannedFrames, AWorkerThatLeavesTheAskedOrderFailsItsCheckInDebugBuilds) {
  PlannedFrames frames({30, 10, 20}, 100, 0);  // ids: 10 -> 0, 20 -> 1, 30 -> 2; asked 2, 0, 1
  frames.ExpectAskedAfter(2, 0);
  frames.ExpectAskedAfter(0, 1);
#ifdef NDEBUG
  GTEST_SKIP() << "the check is compiled in debug builds only";
#else
  EXPECT_DEATH(frames.ExpectAskedAfter(0, 2), "frame 30 after frame 10, which is asked for later");
#endif
}

// New turns over the same frames: the frames no turn asks for any more give
// their room back and refuse a waiting worker; the others are handed out in
// the new turns. Refused, changing nothing, where the asked order of the
// frames kept would change or a turn has been taken.
TEST(PlannedFrames, NewTurnsKeepTheirFramesAndLetTheOthersGo) {
  PlannedFrames frames({10, 20, 30, 40}, 100, 100);  // ids: 10 -> 0, 20 -> 1, 30 -> 2, 40 -> 3
  ASSERT_TRUE(frames.Admit(1, 100));
  frames.Publish(1, Bytes(100, 2));  // the budget is full
  std::future<bool> forty = AdmitElsewhere(frames, 3, 100);
  std::future<bool> thirty = AdmitElsewhere(frames, 2, 100);
  ASSERT_TRUE(Blocked(forty) && Blocked(thirty));
  EXPECT_FALSE(frames.Retarget({40, 5})) << "5 is not one of the plan's frames";
  EXPECT_FALSE(frames.Retarget({40, 10})) << "10 and 40 would change places";
  ASSERT_TRUE(frames.Retarget({10, 30, 30}));
  EXPECT_FALSE(frames.Wanted(1));
  EXPECT_FALSE(frames.Wanted(3));
  ASSERT_TRUE(Released(forty));
  EXPECT_FALSE(forty.get()) << "a frame no longer wanted is refused";
  ASSERT_TRUE(Released(thirty)) << "frame 20's room is free again";
  EXPECT_TRUE(thirty.get());
  frames.Publish(2, Bytes(100, 3));
  frames.Publish(0, Bytes(100, 1));
  EXPECT_FALSE(frames.Take(20).planned) << "20 is no turn's any more";
  EXPECT_EQ(frames.Take(10).dib->front(), 1);
  EXPECT_FALSE(frames.Retarget({30})) << "a turn has been taken";
  EXPECT_EQ(frames.Take(30).dib->front(), 3);
  EXPECT_EQ(frames.Take(30).dib->front(), 3);
}

}  // namespace
}  // namespace stillreel
