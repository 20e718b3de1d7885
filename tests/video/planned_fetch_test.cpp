// Fetches announced with a plan: whatever the budget, the order or the way
// out, the frames are those of the sequential decode, a single still starts
// no workers, and the workers are gone once the get-frame object is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "video/core/kept_decoders.h"
#include "video/core/plan_decoding.h"
#include "video/core/plan_split.h"
#include "video/core/video_file.h"
#include "video/video_test_support.h"

namespace stillreel {
namespace {

using test_support::DibBytes;
using test_support::Fixture;

constexpr const char* kClip = "h264_bframes.mp4";  // 200 frames, B-frames
constexpr int64_t kMegabyte = 1024 * 1024;

const test_support::SequentialDecode& ClipFrames() {
  static const test_support::SequentialDecode decode = test_support::DecodeSequentially(Fixture(kClip));
  return decode;
}

std::unique_ptr<VideoFile> OpenForFrames(const std::string& path) {
  auto file = std::make_unique<VideoFile>();
  if (!file->Open(path) || !file->SelectVideoStream() || !file->OpenGetFrame(nullptr)) return nullptr;
  return file;
}

void ExpectSequentialFrame(VideoFile& file, int64_t k) {
  EXPECT_TRUE(DibBytes(file.GetFrame(k)) == ClipFrames().frames[static_cast<size_t>(k)].dib) << "frame " << k;
}

TEST(PlannedFetch, EveryBudgetGivesTheSequentialFramesInTheOrderAsked) {
  // Out of order, with repeats; a budget of one byte admits only the frame
  // being waited for.
  const std::vector<int64_t> plan = {150, 3, 3, 199, 60, 61, 150, 0, 120, 40, 41, 42};
  for (int64_t budget : {int64_t{1}, kMegabyte, 64 * kMegabyte}) {
    SCOPED_TRACE(testing::Message() << "budget " << budget);
    std::unique_ptr<VideoFile> file = OpenForFrames(Fixture(kClip));
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->PlanFrames(plan, budget));
    EXPECT_GT(file->PlanWorkerCount(), 0u);
    for (int64_t k : plan) ExpectSequentialFrame(*file, k);
  }
}

// Fifty frames whose runs would not fit a budget of three, twelve or thirteen
// to each keyframe interval: dealt out by whole intervals, of which the
// budget holds none waiting, they go to one worker decoding ahead of the
// asking thread (more would only wait for room), and come out as the
// sequential decode has them.
TEST(PlannedFetch, ABigSheetOverASmallBudgetRunsTheWorkersItsIntervalsFit) {
  std::vector<int64_t> plan;
  for (int64_t k = 2; k < 200; k += 4) plan.push_back(k);
  const int64_t frameBytes = static_cast<int64_t>(ClipFrames().frames.front().dib.size());
  std::unique_ptr<VideoFile> file = OpenForFrames(Fixture(kClip));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->PlanFrames(plan, 3 * frameBytes));
  EXPECT_EQ(file->PlanWorkerCount(), 1u);
  for (int64_t k : plan) ExpectSequentialFrame(*file, k);
}

TEST(PlannedFetch, ASingleFrameStartsNoWorkers) {
  const std::vector<std::vector<int64_t>> singles = {{}, {42}, {42, 42}, {-1, 42, 200}};
  for (const std::vector<int64_t>& plan : singles) {
    std::unique_ptr<VideoFile> file = OpenForFrames(Fixture(kClip));
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->PlanFrames(plan, 64 * kMegabyte));
    EXPECT_EQ(file->PlanWorkerCount(), 0u) << plan.size() << " indexes";
    ExpectSequentialFrame(*file, 42);
  }
}

TEST(PlannedFetch, AFetchOutsideThePlanIsDecodedOnTheCallingThread) {
  std::unique_ptr<VideoFile> file = OpenForFrames(Fixture(kClip));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->PlanFrames({10, 100, 150}, 64 * kMegabyte));
  ExpectSequentialFrame(*file, 10);
  ExpectSequentialFrame(*file, 77);  // not the next planned index
  ExpectSequentialFrame(*file, 100);
  ExpectSequentialFrame(*file, 150);
  ExpectSequentialFrame(*file, 151);  // the plan is used up
}

TEST(PlannedFetch, ClosingMidPlanStopsTheWorkersAndTheFileStaysUsable) {
  std::vector<int64_t> everyFrame;
  for (int64_t k = 0; k < 200; ++k) everyFrame.push_back(k);
  {
    std::unique_ptr<VideoFile> untouched = OpenForFrames(Fixture(kClip));
    ASSERT_TRUE(untouched && untouched->PlanFrames(everyFrame, kMegabyte));
  }  // destroyed with every worker busy or waiting for room
  std::unique_ptr<VideoFile> file = OpenForFrames(Fixture(kClip));
  ASSERT_TRUE(file && file->PlanFrames(everyFrame, kMegabyte));
  ExpectSequentialFrame(*file, 0);
  ExpectSequentialFrame(*file, 1);
  file->CloseGetFrame();
  EXPECT_EQ(file->PlanWorkerCount(), 0u);
  EXPECT_EQ(file->GetFrame(2), nullptr) << "no get-frame object, no frame";
  ASSERT_TRUE(file->OpenGetFrame(nullptr));
  ExpectSequentialFrame(*file, 2);
}

TEST(PlannedFetch, WorkersThatCannotOpenTheFileHandTheirFramesBack) {
  // The file is gone by the time the workers open it; the one already open
  // decodes the frames itself.
  std::filesystem::path copy =
      std::filesystem::path(Fixture("")) / ("vanishing-" + std::to_string(getpid()) + ".mp4");
  std::filesystem::copy_file(Fixture(kClip), copy, std::filesystem::copy_options::overwrite_existing);
  std::unique_ptr<VideoFile> file = OpenForFrames(copy.string());
  std::filesystem::remove(copy);
  ASSERT_TRUE(file);
  const std::vector<int64_t> plan = {5, 50, 150, 199};
  ASSERT_TRUE(file->PlanFrames(plan, 64 * kMegabyte));
  for (int64_t k : plan) ExpectSequentialFrame(*file, k);
}

}  // namespace
}  // namespace stillreel

namespace stillreel {
namespace {

// A plan made before the count is measured goes by the count the container
// states, so its workers start at once; it outlasts measuring (for a plan
// that takes its place), but the fetches keep it only when the two agree
// (h264_bframes.mp4 states its 200 frames; edit_list.mp4's container counts
// the frames its edit list cuts away). Either way frame k is frame k.
TEST(PlannedFetch, APlanByTheStatedCountLastsOnlyWhileTheMeasuredCountAgrees) {
  struct Case {
    const char* clip;
    bool countsAgree;
  } cases[] = {{"h264_bframes.mp4", true}, {"edit_list.mp4", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    const test_support::SequentialDecode decode = test_support::DecodeSequentially(Fixture(c.clip));
    const auto count = static_cast<int64_t>(decode.frames.size());
    std::unique_ptr<VideoFile> file = OpenForFrames(Fixture(c.clip));
    ASSERT_TRUE(file);
    const int64_t stated = file->StatedFrameCount();
    ASSERT_GT(stated, 0);
    EXPECT_EQ(stated == count, c.countsAgree) << "stated " << stated << ", decoded " << count;
    const std::vector<int64_t> plan = {stated / 4, stated / 2, stated - 1, count - 1};
    ASSERT_TRUE(file->PlanFrames(plan, 64 * kMegabyte));
    EXPECT_GT(file->PlanWorkerCount(), 0u);
    EXPECT_EQ(file->StreamLength(), count);
    EXPECT_GT(file->PlanWorkerCount(), 0u);
    for (int64_t k : plan) {
      const uint8_t* frame = file->GetFrame(k);
      EXPECT_EQ(file->PlanWorkerCount() > 0, c.countsAgree);
      if (k >= count) EXPECT_EQ(frame, nullptr) << "frame " << k;
      else EXPECT_TRUE(DibBytes(frame) == decode.frames[static_cast<size_t>(k)].dib) << "frame " << k;
    }
  }
}

}  // namespace
}  // namespace stillreel

namespace stillreel {
namespace {

// A plan made again after the count (one_cut.mp4 states 200 frames and shows
// 199) goes on with the frames the plan by the stated count shares with it,
// short of the last frame of the two counts (whose neighbour after it only
// the stated count has): those are fetched once, the rest anew, and every
// frame is the sequential decode's. A plan that asks for the shared frames
// in another order, or one that would keep only a few of its frames, is let
// go and made whole again. The first plan's fetches
// are all under way before the plan is made again, so a second fetch of a
// shared frame would show.
TEST(PlannedFetch, APlanMadeAgainAfterTheCountKeepsTheFramesBothPlansShare) {
  const test_support::SequentialDecode decode = test_support::DecodeSequentially(Fixture("one_cut.mp4"));
  ASSERT_EQ(decode.frames.size(), 199u);
  struct Case {
    const char* what;
    std::vector<int64_t> byStated, byMeasured;
    int64_t fetchedAgain;  // by workers
  } cases[] = {
      // a 3x3 sheet's cells by 200 and by 199 frames: the first five agree
      {"sheet", {20, 40, 60, 80, 100, 120, 140, 160, 180}, {20, 40, 60, 80, 100, 119, 139, 159, 179}, 4},
      // 198 alone is left, to the calling thread
      {"last frames", {199, 100, 120, 140, 198}, {100, 120, 140, 198, 199}, 0},
      {"asked in another order", {40, 100}, {100, 40}, 2},
      // one frame of six shared: the plan before is let go, the new one made whole
      {"few shared", {20, 40, 60, 80, 100, 120}, {20, 39, 59, 79, 99, 119}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<VideoFile> file = OpenForFrames(Fixture("one_cut.mp4"));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->StatedFrameCount(), 200);
    const int64_t before = PlannedFetchesSoFar();
    ASSERT_TRUE(file->PlanFrames(c.byStated, 64 * kMegabyte));
    EXPECT_EQ(file->StreamLength(), 199);
    const auto planned = static_cast<int64_t>(c.byStated.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (PlannedFetchesSoFar() - before < planned && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(file->PlanFrames(c.byMeasured, 64 * kMegabyte));
    for (int64_t k : c.byMeasured) {
      const uint8_t* frame = file->GetFrame(k);
      if (k >= 199) EXPECT_EQ(frame, nullptr) << "frame " << k;
      else EXPECT_TRUE(DibBytes(frame) == decode.frames[static_cast<size_t>(k)].dib) << "frame " << k;
    }
    EXPECT_EQ(PlannedFetchesSoFar() - before, planned + c.fetchedAgain);
  }
}

// The same with the decoders kept for a search that follows: the decoders
// the plan by the stated count leaves go on to the search's frames by the
// measured count.
TEST(PlannedFetch, KeptDecodersOfAPlanByTheStatedCountServeTheSearchAfterIt) {
  const test_support::SequentialDecode decode = test_support::DecodeSequentially(Fixture("one_cut.mp4"));
  std::unique_ptr<VideoFile> file = OpenForFrames(Fixture("one_cut.mp4"));
  ASSERT_TRUE(file);
  file->KeepPlanDecoders(true);
  const std::vector<std::vector<int64_t>> plans = {
      {20, 40, 60, 80, 100, 120, 140, 160, 180}, {20, 40, 60, 80, 100, 119, 139, 159, 179}, {22, 43, 121, 198}};
  ASSERT_TRUE(file->PlanFrames(plans[0], 64 * kMegabyte));
  EXPECT_EQ(file->StreamLength(), 199);
  for (size_t p = 1; p < plans.size(); ++p) {
    ASSERT_TRUE(file->PlanFrames(plans[p], 64 * kMegabyte));
    for (int64_t k : plans[p])
      EXPECT_TRUE(DibBytes(file->GetFrame(k)) == decode.frames[static_cast<size_t>(k)].dib) << "frame " << k;
  }
  file->KeepPlanDecoders(false);
  EXPECT_EQ(file->GetFrame(199), nullptr);
}

// The count is read beside the caller from the moment the start is known:
// every way out while it is read (the object gone, the get-frame object
// closed, the stream released, another file opened, a plan started and let
// go) leaves nothing running and the file usable, with the count a decode
// gives. The clips take each reader: the demuxer the decoders share (MP4),
// one of its own (Matroska without Cues), and packets that cannot be
// believed, where the caller decodes the end.
TEST(CountAtOpen, EveryWayOutWhileTheCountIsReadLeavesTheFileUsable) {
  struct Clip {
    const char* name;
    int64_t frames;
  } clips[] = {{"h264_bframes.mp4", 200}, {"cueless.mkv", 300}, {"short_cut.mp4", 42}};
  for (const Clip& clip : clips) {
    SCOPED_TRACE(clip.name);
    const std::string path = Fixture(clip.name);
    {
      std::unique_ptr<VideoFile> gone = OpenForFrames(path);
      ASSERT_TRUE(gone);
    }  // destroyed while the count may still be read
    std::unique_ptr<VideoFile> file = OpenForFrames(path);
    ASSERT_TRUE(file);
    file->CloseGetFrame();
    ASSERT_TRUE(file->OpenGetFrame(nullptr));
    file->ReleaseStream();
    ASSERT_TRUE(file->SelectVideoStream());
    EXPECT_EQ(file->StreamLength(), clip.frames);
    ASSERT_TRUE(file->Open(Fixture("h264_25frames.mp4")) && file->SelectVideoStream() &&
                file->OpenGetFrame(nullptr));
    ASSERT_TRUE(file->Open(path) && file->SelectVideoStream() && file->OpenGetFrame(nullptr));
    ASSERT_TRUE(file->PlanFrames({1, clip.frames / 2, clip.frames - 1}, 64 * kMegabyte));
    file->CloseGetFrame();
    EXPECT_EQ(file->PlanWorkerCount(), 0u);
    EXPECT_EQ(file->StreamLength(), clip.frames);
  }
}

// A fetch by time under a plan made by the stated count measures the count in
// the middle of its own decode; the decoder it reads stays open for it.
TEST(PlannedFetch, AFetchByTimeUnderAPlanByTheStatedCountLandsOnItsFrame) {
  std::unique_ptr<VideoFile> file = OpenForFrames(Fixture(kClip));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->PlanFrames({10, 190}, 64 * kMegabyte));
  EXPECT_TRUE(DibBytes(file->GetFrameShownAt(StreamTime{7, 1, 1})) == ClipFrames().frames[175].dib);
  ExpectSequentialFrame(*file, 176);
}

// Plans after a plan whose decoders were kept: frames just after the kept
// decoders' last ones, before them, in other groups of pictures, repeated, one
// alone, and after a plan left half taken; each comes out as the sequential
// decode has it, and turning the keeping off leaves the file usable.
TEST(PlannedFetch, PlansGoingOnFromKeptDecodersGiveTheSequentialFrames) {
  std::unique_ptr<VideoFile> file = OpenForFrames(Fixture(kClip));
  ASSERT_TRUE(file);
  file->KeepPlanDecoders(true);
  const std::vector<std::vector<int64_t>> plans = {
      {20, 60, 100, 140, 180}, {24, 64, 104, 144, 184}, {16, 57, 99, 190, 0}, {30, 30, 199}, {35}, {36, 120, 5}};
  for (const std::vector<int64_t>& plan : plans) {
    ASSERT_TRUE(file->PlanFrames(plan, 64 * kMegabyte));
    for (int64_t k : plan) ExpectSequentialFrame(*file, k);
  }
  ASSERT_TRUE(file->PlanFrames({10, 50, 90, 130}, 64 * kMegabyte));
  ExpectSequentialFrame(*file, 10);  // the rest are never taken
  ASSERT_TRUE(file->PlanFrames({12, 52, 92, 132}, 64 * kMegabyte));
  for (int64_t k : {12, 52, 92, 132}) ExpectSequentialFrame(*file, k);
  file->KeepPlanDecoders(false);
  EXPECT_EQ(file->PlanWorkerCount(), 0u);
  ExpectSequentialFrame(*file, 77);
}

TEST(DecodersGoingOnTo, EachFrameTakesTheLatestDecoderBeforeItWithinItsKeyframesPictures) {
  std::vector<PositionedDecoder> kept(4);
  const int64_t lastIndexes[] = {20, 60, 70, 130};
  for (size_t d = 0; d < kept.size(); ++d) {
    kept[d].lastIndex = lastIndexes[d];
    kept[d].frameCount = 200;
  }
  kept[3].frameCount = 150;  // goes by another count: never chosen
  const std::vector<int64_t> keyframes = {0, 50, 100, 150};
  const std::vector<int64_t> indexes = {10, 20, 45, 55, 65, 75, 99, 120, 140};
  using Chosen = std::vector<std::optional<size_t>>;
  EXPECT_EQ(DecodersGoingOnTo(indexes, kept, keyframes, 200),
            (Chosen{std::nullopt, 0, 0, std::nullopt, 1, 2, 2, std::nullopt, std::nullopt}));
  // Without keyframes, any decoder at or before the frame.
  EXPECT_EQ(DecodersGoingOnTo(indexes, kept, {}, 200), (Chosen{std::nullopt, 0, 0, 0, 1, 2, 2, 2, 2}));
  EXPECT_EQ(DecodersGoingOnTo(indexes, {}, keyframes, 200), Chosen(indexes.size()));
}

// Decoders kept at 353 and 706 (keyframes every 250 frames): the frames
// just after them go on from them; 198, asked first, needs a decoder of its
// own; 551 and 904 go to a kept decoder once its own frames are done, as it
// is done with them sooner than the worker that took 198.
TEST(ShareAmongKept, FramesGoOnFromKeptDecodersAndTheRestToTheWorkerDoneSoonest) {
  const auto keptAt = [](std::vector<int64_t> lastIndexes) {
    std::vector<PositionedDecoder> kept(lastIndexes.size());
    for (size_t d = 0; d < kept.size(); ++d) {
      kept[d].lastIndex = lastIndexes[d];
      kept[d].frameCount = 3000;
    }
    return kept;
  };
  const std::vector<int64_t> keyframes = {0, 250, 500, 750, 1000};
  const std::vector<int64_t> indexes = {198, 375, 551, 728, 904};
  using Ids = std::vector<std::vector<size_t>>;
  const KeptShare share = ShareAmongKept(indexes, {0, 1, 2, 3, 4}, keptAt({353, 706}), keyframes, 3000, 2);
  EXPECT_EQ(share.kept, (Ids{{1, 2}, {3, 4}}));
  EXPECT_EQ(share.fresh, (Ids{{0}}));
  // Asked in another order, each worker's frames keep it; with room for more
  // workers, a frame a new decoder is done with sooner gets one.
  const KeptShare reordered = ShareAmongKept(indexes, {4, 3, 2, 1, 0}, keptAt({353, 706}), keyframes, 3000, 5);
  EXPECT_EQ(reordered.kept, (Ids{{1}, {3}}));
  EXPECT_EQ(reordered.fresh, (Ids{{4}, {2}, {0}}));
  // A kept decoder no frame goes on to takes a frame before a new one would.
  const KeptShare idle = ShareAmongKept(indexes, {0, 1, 2, 3, 4}, keptAt({353, 706, 2000}), keyframes, 3000, 3);
  EXPECT_EQ(idle.kept, (Ids{{1, 4}, {3}, {0}}));
  EXPECT_EQ(idle.fresh, (Ids{{2}}));
}

}  // namespace
}  // namespace stillreel
