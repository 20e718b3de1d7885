// Which frame each cell takes when the cells go one to a shot, on scans
// written out by hand: frame times, cuts and the end.
#include <gtest/gtest.h>

#include <vector>

#include "sheet/shot_pick.h"

namespace stillreel {
namespace {

constexpr int64_t kFrame = 40000;  // 25 fps, in microseconds

// frames evenly spaced at 25 fps, cut at the given frames.
SceneScan EvenScan(int64_t frames, std::vector<int64_t> cuts) {
  SceneScan scan;
  for (int64_t k = 0; k < frames; ++k) scan.frameTimes.push_back(k * kFrame);
  scan.endMicroseconds = frames * kFrame;
  scan.cutFrames = std::move(cuts);
  return scan;
}

std::vector<int64_t> Frames(const std::vector<ShotCell>& cells) {
  std::vector<int64_t> frames;
  for (const ShotCell& cell : cells) frames.push_back(cell.frameIndex);
  return frames;
}

TEST(PickShotCellsTest, TakesTheFramesTheRuleNames) {
  struct Case {
    const char* name;
    SceneScan scan;
    int64_t cells;
    std::vector<int64_t> frames;
  } cases[] = {
      // shots of 10, 40, 20 and 30 frames: the 40 and the 30, in time order, at their middles
      {"more shots than cells: the longest, in time order", EvenScan(100, {10, 50, 70}), 2, {30, 85}},
      {"as many shots as cells: each at its middle", EvenScan(100, {10, 50, 70}), 4, {5, 30, 60, 85}},
      // three shots of 20 frames: the earlier two
      {"shots as long: the earlier first", EvenScan(60, {20, 40}), 2, {10, 30}},
      // 4 s and 1 s: one each, then the 4 s shot takes the next two (its cells 1 s
      // apart beat the 1 s shot's 0.5 s); the middle of the second, 4.5 s, lies
      // between frames 112 and 113, and the earlier wins
      {"fewer shots: the rest spread over the longest", EvenScan(125, {100}), 4, {25, 50, 75, 112}},
      // one shot of 2 s, five cells: its sixths would come 0.33 s from the cuts,
      // so the cells spread from 0.52 s (the first frame from 0.5 s) to 1.48 s
      {"cells kept half a second from the cuts", EvenScan(50, {}), 5, {13, 19, 25, 31, 37}},
      // 0.52 s shots allow no margin: the middle, 0.26 s, between frames 6 and 7
      {"a shot shorter than a second: its middle", EvenScan(26, {13}), 2, {6, 19}},
      {"no cut: the whole video is one shot, evenly spaced", EvenScan(100, {}), 3, {25, 50, 75}},
      // five cells 20 ms apart over three frames of 40 ms, ties to the earlier frame
      {"more cells than frames: frames repeat", EvenScan(3, {}), 5, {0, 1, 1, 2, 2}},
      {"cuts outside the frames are no cuts", EvenScan(100, {0, 100, 250}), 1, {50}},
      {"no cells", EvenScan(100, {50}), 0, {}},
      {"no frames", SceneScan{}, 4, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Frames(PickShotCells(c.scan, c.cells)), c.frames) << c.name;
}

// The middle is a time, not a count of frames: in a stream that slows
// down, the frame on screen half-way through the shot lies past its middle
// frame.
TEST(PickShotCellsTest, MiddleIsTheMiddleInTime) {
  SceneScan scan;
  for (int64_t k = 0; k < 10; ++k) scan.frameTimes.push_back(k * kFrame);  // 0 to 360 ms
  for (int64_t k = 0; k < 10; ++k) scan.frameTimes.push_back(400000 + k * 100000);  // 400 to 1300 ms
  scan.endMicroseconds = 1400000;
  EXPECT_EQ(Frames(PickShotCells(scan, 1)), std::vector<int64_t>{13});  // 700 ms
}

TEST(PickShotCellsTest, EachCellNamesItsShotAndItsFrameTime) {
  const std::vector<ShotCell> cells = PickShotCells(EvenScan(125, {100}), 2);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].shotStart, 0);
  EXPECT_EQ(cells[0].shotEnd, 100 * kFrame);
  EXPECT_EQ(cells[0].frameTime, cells[0].frameIndex * kFrame);
  EXPECT_EQ(cells[1].shotStart, 100 * kFrame);
  EXPECT_EQ(cells[1].shotEnd, 125 * kFrame);  // the last shot ends where the last frame does
}

}  // namespace
}  // namespace stillreel
