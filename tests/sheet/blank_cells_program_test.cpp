// Blank cells on the built program: black_slots.mp4 (tools/make_fixtures.sh)
// is black at frames 0-40, 90-110, 140-160 and 170-230, its other frames
// carrying their index as a block code. A 2x2 sheet asks for 50, 100, 150
// and 200; the cells at 100 and 150 find content a quarter of the way to
// their neighbours (112 and 162), the one at 200 finds none within reach.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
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

// The mean grey of a rectangle, below the rows a time label may cover.
double MeanGrey(const QImage& image, int left, int top, int width, int height) {
  double sum = 0;
  int count = 0;
  for (int y = top + height / 3; y < top + height; ++y)
    for (int x = left; x < left + width; ++x, ++count) sum += qGray(image.pixel(x, y));
  return count ? sum / count : 0;
}

// What a cell shows: the code of the frame, or nothing when it is black.
std::optional<int> Shown(const QImage& image, int left, int top, int width, int height) {
  if (MeanGrey(image, left, top, width, height) < 16) return std::nullopt;
  return test_support::ReadFrameCode(image, left, top, width, height);
}

std::vector<std::optional<int>> SheetCells(const fs::path& picture) {
  const QImage sheet = LoadSavedPicture(picture);
  std::vector<std::optional<int>> cells;
  for (int i = 0; i < 4; ++i)
    cells.push_back(Shown(sheet, 5 + (i % 2) * 165, 95 + (i / 2) * 125, kCellWidth, kCellHeight));
  return cells;
}

class BlankCellsProgramTest : public ::testing::Test {
 protected:
  BlankCellsProgramTest() { program_.InstallRealModule(); }

  fs::path Copy(const std::string& clip) {
    const fs::path path = work_.path() / clip;
    if (!fs::exists(path)) fs::copy_file(std::string(STILLREEL_VIDEO_FIXTURES) + "/" + clip, path);
    return path;
  }

  test_support::ProgramCopy program_;
  test_support::ScratchFolder work_;
};

// The batch option and the settings key (a single run) alike: each moved
// cell shows the frame its record names, at that frame's own time, and says
// it moved; the cell with no content in reach keeps its slot's frame.
TEST_F(BlankCellsProgramTest, BlankCellsTakeTheNearestFrameWithContentInBatchAndSingleRuns) {
  const fs::path video = Copy("black_slots.mp4");
  const fs::path batchPicture = work_.path() / "batch.jpg";
  ASSERT_EQ(program_.Run({"--batch", "--json", "--skip-blank", "--grid", "2x2", "--size", "160x120", "--output-dir",
                          (work_.path() / "out").string(), video.string()})
                .status,
            0);
  fs::rename(work_.path() / "out" / "black_slots.jpg", batchPicture);
  fs::rename(work_.path() / "out" / "black_slots.jpg.json", batchPicture.string() + ".json");
  program_.WriteSettings("[Setting]\nRecord=1\nSkipBlank=1\n");
  const fs::path singlePicture = work_.path() / "single.jpg";
  const ProgramRun single =
      program_.Run({"/i", video.string(), "/m", "2x2", "/s", "160x120", "/o", singlePicture.string()});
  ASSERT_EQ(single.status, 0) << single.err;

  struct Expected {
    int64_t frame, slotFrame;
    bool moved;
    bool shown;  // content in the cell
  };
  const Expected expected[] = {{50, 50, false, true}, {112, 100, true, true}, {162, 150, true, true},
                               {200, 200, false, false}};
  for (const fs::path& picture : {batchPicture, singlePicture}) {
    ASSERT_EQ(SchemaProblems(picture.string() + ".json"), "");
    const QJsonArray cells = RecordCells(picture);
    const std::vector<std::optional<int>> shown = SheetCells(picture);
    ASSERT_EQ(cells.size(), 4) << picture;
    for (int i = 0; i < 4; ++i) {
      const QJsonObject cell = cells[i].toObject();
      const Expected& e = expected[i];
      EXPECT_EQ(cell["frame_index"].toInteger(), e.frame) << picture << " cell " << i;
      EXPECT_EQ(Microseconds(cell["time_ms"]), e.frame * kFrameMicroseconds) << picture << " cell " << i;
      EXPECT_EQ(Microseconds(cell["slot_time_ms"]), e.slotFrame * kFrameMicroseconds) << picture << " cell " << i;
      EXPECT_EQ(cell.contains("moved"), e.moved) << picture << " cell " << i;
      if (e.moved) {
        EXPECT_EQ(cell["moved"].toString(), "blank");
      }
      EXPECT_EQ(shown[static_cast<size_t>(i)], e.shown ? std::optional<int>(static_cast<int>(e.frame)) : std::nullopt)
          << picture << " cell " << i;
    }
  }
}

// Off by default: the slots' own frames, black ones too.
TEST_F(BlankCellsProgramTest, WithoutTheOptionEveryCellIsItsSlotsFrame) {
  const fs::path video = Copy("black_slots.mp4");
  ASSERT_EQ(program_.Run({"--batch", "--json", "--grid", "2x2", "--size", "160x120", video.string()}).status, 0);
  const fs::path picture = work_.path() / "black_slots.jpg";
  const QJsonArray cells = RecordCells(picture);
  const std::vector<std::optional<int>> shown = SheetCells(picture);
  ASSERT_EQ(cells.size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(cells[i].toObject()["frame_index"].toInteger(), 50 * (i + 1));
    EXPECT_FALSE(cells[i].toObject().contains("moved"));
  }
  EXPECT_EQ(shown, (std::vector<std::optional<int>>{50, std::nullopt, std::nullopt, std::nullopt}));
}

// A video with no blank slot gives the same bytes with the option as without.
TEST_F(BlankCellsProgramTest, AVideoWithoutBlankSlotsGivesTheSamePictureAndRecord) {
  for (const char* clip : {"h264_bframes.mp4", "vp9.webm"}) {
    const fs::path video = Copy(clip);
    const std::string grid = std::string(clip) == "h264_bframes.mp4" ? "3x3" : "4x2";
    std::string pictures[2], records[2];
    for (int skip = 0; skip < 2; ++skip) {
      const fs::path folder = work_.path() / (std::string(clip) + std::to_string(skip));
      std::vector<std::string> arguments{"--batch", "--json", "--grid", grid, "--output-dir", folder.string()};
      if (skip) arguments.push_back("--skip-blank");
      arguments.push_back(video.string());
      ASSERT_EQ(program_.Run(arguments).status, 0) << clip;
      const fs::path picture = folder / fs::path(clip).replace_extension(".jpg");
      pictures[skip] = test_support::ReadWholeFile(picture);
      records[skip] = test_support::ReadWholeFile(picture.string() + ".json");
    }
    EXPECT_FALSE(pictures[0].empty()) << clip;
    EXPECT_TRUE(pictures[0] == pictures[1]) << clip;
    EXPECT_EQ(records[0], records[1]) << clip;
  }
}

// Below 256 pixels one frame: the first with content from a tenth of the
// length on (frame 25 is black, 41 the first with content among those
// looked at); from 256 up the 2x2 sheet, its blank cells moved as a sheet's.
TEST_F(BlankCellsProgramTest, ThumbnailsAreOneFrameBelow256AndASheetFromThere) {
  const fs::path video = Copy("black_slots.mp4");
  struct Case {
    std::vector<std::string> options;
    int width, height;
    std::vector<std::optional<int>> cells;  // row by row
  };
  const Case cases[] = {
      {{"-s", "128"}, 128, 96, {41}},
      {{"-s", "128", "--no-skip-blank"}, 128, 96, {std::nullopt}},
      {{"-s", "255"}, 255, 191, {41}},
      {{"-s", "256"}, 256, 192, {50, 112, 162, std::nullopt}},
      {{"-s", "256", "--no-skip-blank"}, 256, 192, {50, std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    const fs::path output = work_.path() / "thumbnail.png";
    std::vector<std::string> arguments{"--thumbnail"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(video.string());
    arguments.push_back(output.string());
    const ProgramRun run = program_.Run(arguments);
    ASSERT_EQ(run.status, 0) << c.options[1] << run.err;
    const QImage image = LoadSavedPicture(output);
    ASSERT_EQ(image.width(), c.width) << c.options[1];
    ASSERT_EQ(image.height(), c.height) << c.options[1];
    std::vector<std::optional<int>> cells;
    const int side = c.cells.size() == 1 ? 1 : 2;
    const int width = c.width / side, height = c.height / side;
    for (int i = 0; i < side * side; ++i)
      cells.push_back(Shown(image, (i % side) * width, (i / side) * height, width, height));
    EXPECT_EQ(cells, c.cells) << c.options[1] << (c.options.size() > 2 ? c.options[2] : "");
  }
}

// The frames ffprobe names as keyframes, by index (25 fps).
std::vector<int> KeyframeIndexes(const fs::path& video) {
  const std::string command = "ffprobe -v error -select_streams v -skip_frame nokey -show_entries frame=pts_time "
                              "-of csv=p=0 '" + video.string() + "'";
  std::vector<int> indexes;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[256];
    while (fgets(line, sizeof line, pipe)) {
      char* end = nullptr;
      const double seconds = std::strtod(line, &end);
      if (end != line) indexes.push_back(static_cast<int>(std::lround(seconds * 25)));
    }
    pclose(pipe);
  }
  return indexes;
}

// A one-frame thumbnail takes the first keyframe from a tenth of the length
// on when one comes before a fifth, as file managers' thumbnailers do (it has
// no label to keep exact); without the skip, the literal frame at a tenth.
// shots.mp4 has 1158 frames: a tenth is frame 116, a fifth 232.
TEST_F(BlankCellsProgramTest, OneFrameThumbnailsTakeTheKeyframeAfterATenth) {
  const fs::path video = Copy("shots.mp4");
  const std::vector<int> keyframes = KeyframeIndexes(video);
  const auto key = std::find_if(keyframes.begin(), keyframes.end(), [](int k) { return k >= 116; });
  ASSERT_TRUE(key != keyframes.end() && *key < 232 && *key != 116) << "the clip has no keyframe to show this";
  const fs::path output = work_.path() / "thumbnail.png";
  for (const auto& [skip, expected] : {std::pair{true, *key}, std::pair{false, 116}}) {
    std::vector<std::string> arguments{"--thumbnail", "-s", "128"};
    if (!skip) arguments.push_back("--no-skip-blank");
    arguments.insert(arguments.end(), {video.string(), output.string()});
    ASSERT_EQ(program_.Run(arguments).status, 0);
    const QImage image = LoadSavedPicture(output);
    EXPECT_EQ(test_support::ReadFrameCode(image, 0, 0, image.width(), image.height()), expected) << skip;
  }
}

}  // namespace
}  // namespace stillreel
