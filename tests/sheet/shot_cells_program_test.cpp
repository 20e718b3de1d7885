// Cells one to a shot on the built program: shots.mp4 (tools/make_fixtures.sh)
// holds eight shots of one colour each, 13, 500, 25, 150, 20, 300, 50 and 100
// frames long at 25 fps, every frame carrying its index as a block code.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/frame_code.h"
#include "support/program_copy.h"
#include "support/sheet_outputs.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::LoadSavedPicture;
using test_support::RecordCells;
using test_support::Microseconds;
using test_support::SchemaProblems;
using test_support::ProgramRun;

constexpr int kCellWidth = 160, kCellHeight = 120;
constexpr int64_t kFrameMicroseconds = 40000;  // 25 fps
const std::vector<int64_t> kCuts = {0, 13, 513, 538, 688, 708, 1008, 1058, 1158};  // shot starts, then the end

// The shot (from 0) that frame lies in.
size_t ShotOf(int64_t frame) {
  return static_cast<size_t>(std::upper_bound(kCuts.begin(), kCuts.end(), frame) - kCuts.begin() - 1);
}

class ShotCellsProgramTest : public ::testing::Test {
 protected:
  ShotCellsProgramTest() { program_.InstallRealModule(); }

  fs::path Video() {
    const fs::path path = work_.path() / "shots.mp4";
    if (!fs::exists(path)) fs::copy_file(std::string(STILLREEL_VIDEO_FIXTURES) + "/shots.mp4", path);
    return path;
  }

  // Checks the sheet at picture (columns wide) against its record and the
  // frames expected, and gives the shots its cells come from.
  std::vector<size_t> CheckSheet(const fs::path& picture, int columns, const std::vector<int64_t>& frames) {
    EXPECT_EQ(SchemaProblems(picture.string() + ".json"), "");
    const QJsonArray cells = RecordCells(picture);
    const QImage sheet = LoadSavedPicture(picture);
    std::vector<size_t> shots;
    EXPECT_EQ(cells.size(), static_cast<qsizetype>(frames.size())) << picture;
    for (qsizetype i = 0; i < cells.size() && i < static_cast<qsizetype>(frames.size()); ++i) {
      const QJsonObject cell = cells[i].toObject();
      const int64_t frame = cell["frame_index"].toInteger();
      const size_t shot = ShotOf(frame);
      SCOPED_TRACE(picture.string() + " cell " + std::to_string(i));
      EXPECT_EQ(frame, frames[static_cast<size_t>(i)]);
      const int left = 5 + static_cast<int>(i % columns) * (kCellWidth + 5);
      const int top = 95 + static_cast<int>(i / columns) * (kCellHeight + 5);
      EXPECT_EQ(test_support::ReadFrameCode(sheet, left, top, kCellWidth, kCellHeight), frame);
      EXPECT_EQ(Microseconds(cell["time_ms"]), frame * kFrameMicroseconds);
      EXPECT_EQ(Microseconds(cell["shot_start_ms"]), kCuts[shot] * kFrameMicroseconds);
      EXPECT_EQ(Microseconds(cell["shot_end_ms"]), kCuts[shot + 1] * kFrameMicroseconds);
      EXPECT_GE(frame - kCuts[shot], 2);
      EXPECT_GE(kCuts[shot + 1] - 1 - frame, 2);
      shots.push_back(shot);
    }
    return shots;
  }

  test_support::ProgramCopy program_;
  test_support::ScratchFolder work_;
};

// More shots than cells: the four longest (20 s, 6 s, 12 s, 4 s), in time
// order, each at its middle; the batch option and the settings key alike.
TEST_F(ShotCellsProgramTest, MoreShotsThanCellsTakesTheLongestAtTheirMiddles) {
  const fs::path video = Video();
  ASSERT_EQ(program_.Run({"--batch", "--json", "--pick", "shots", "--grid", "2x2", "--size", "160x120",
                          "--output-dir", (work_.path() / "out").string(), video.string()})
                .status,
            0);
  program_.WriteSettings("[Setting]\nRecord=1\nPick=shots\n");
  const fs::path single = work_.path() / "single.jpg";
  const ProgramRun run = program_.Run({"/i", video.string(), "/m", "2x2", "/s", "160x120", "/o", single.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const fs::path& picture : {work_.path() / "out" / "shots.jpg", single}) {
    const std::vector<size_t> shots = CheckSheet(picture, 2, {263, 613, 858, 1108});
    EXPECT_EQ(std::set<size_t>(shots.begin(), shots.end()).size(), shots.size()) << "a shot shown twice";
  }
}

// Fewer shots than cells: every shot once, and the four cells left go to
// the longest shots, three more to the 20 s one and one more to the 12 s
// one, each shot's cells at equal steps through it. Skipping blank cells
// leaves cells picked from shots alone (the white shot stays).
TEST_F(ShotCellsProgramTest, FewerShotsThanCellsGivesEveryShotACellAndTheRestToTheLongest) {
  const fs::path video = Video();
  ASSERT_EQ(program_.Run({"--batch", "--json", "--skip-blank", "--pick", "shots", "--grid", "4x3", "--size",
                          "160x120", "--output-dir", (work_.path() / "out").string(), video.string()})
                .status,
            0);
  const std::vector<size_t> shots = CheckSheet(work_.path() / "out" / "shots.jpg", 4,
                                               {6, 113, 213, 313, 413, 525, 613, 698, 808, 908, 1033, 1108});
  EXPECT_EQ(std::set<size_t>(shots.begin(), shots.end()).size(), 8u) << "every shot shown";
}

// Even spacing stays the default, and its record names no shots.
TEST_F(ShotCellsProgramTest, WithoutThePickTheCellsAreEvenlySpaced) {
  const fs::path video = Video();
  ASSERT_EQ(program_.Run({"--batch", "--json", "--grid", "2x2", "--size", "160x120", video.string()}).status, 0);
  const QJsonArray cells = RecordCells(work_.path() / "shots.jpg");
  ASSERT_EQ(cells.size(), 4);
  for (qsizetype i = 0; i < 4; ++i) {
    EXPECT_EQ(cells[i].toObject()["frame_index"].toInteger(), std::llround(1158.0 / 5 * static_cast<double>(i + 1)));
    EXPECT_FALSE(cells[i].toObject().contains("shot_start_ms"));
  }
}

}  // namespace
}  // namespace stillreel
