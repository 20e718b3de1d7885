// The batch command line and the choice of videos and outputs, on scratch trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "startup/batch/batch_files.h"
#include "startup/batch/batch_options.h"
#include "startup/batch/batch_progress.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;

BatchParse Parse(std::vector<std::string> arguments) { return ParseBatchArguments(arguments, JobSettings{}); }

TEST(BatchOptionsTest, OptionsTakeValuesInBothFormsAndPathsStayWhole) {
  const BatchParse parse = Parse({"--grid", "4x3", "--size=320x180", "--position", "30", "--quality", "90",
                                  "--output-dir", "/o", "--skip-existing", "--recursive", "--jobs", "3",
                                  "--shard", "1/4", "--json", "--frames-from", "/r/a b.json", "--format=WebP",
                                  "/v/my clip \"1\".mkv", "--", "--grid"});
  ASSERT_TRUE(parse.options) << parse.error;
  const BatchOptions& o = *parse.options;
  EXPECT_EQ(o.grid, "4x3");
  EXPECT_EQ(o.cellSize, "320x180");
  EXPECT_EQ(o.position, 30);
  EXPECT_EQ(o.quality, 90);
  EXPECT_EQ(o.outputFolder, "/o");
  EXPECT_TRUE(o.skipExisting && o.recursive);
  EXPECT_EQ(o.jobs, 3);
  EXPECT_EQ(o.shard.index, 1);
  EXPECT_EQ(o.shard.count, 4);
  EXPECT_TRUE(o.record);
  EXPECT_EQ(o.framesFrom, "/r/a b.json");
  EXPECT_EQ(o.format, ".webp");
  EXPECT_EQ(o.paths, (std::vector<std::string>{"/v/my clip \"1\".mkv", "--grid"}));
}

// --help and -h ask for the usage wherever they stand among the options; after
// "--" they are paths, as "-" alone always is.
TEST(BatchOptionsTest, HelpBeforeTheEndOfTheOptionsAndDashPathsAfterIt) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"-h"}, {"--grid", "4x4", "a.mkv", "-h"},
        {"--json", "--help", "--bogus"}}) {
    const BatchParse parse = Parse(arguments);
    EXPECT_TRUE(parse.help) << arguments.back();
    EXPECT_FALSE(parse.options) << arguments.back();
  }
  const BatchParse paths = Parse({"-", "--", "-h", "--help", "-a.mkv"});
  ASSERT_TRUE(paths.options) << paths.error;
  EXPECT_FALSE(paths.help);
  EXPECT_EQ(paths.options->paths, (std::vector<std::string>{"-", "-h", "--help", "-a.mkv"}));
}

TEST(BatchOptionsTest, DefaultsComeFromTheSettings) {
  JobSettings settings;
  settings.Thumbnails = "4x4";
  settings.ScreenSize = "320x180";
  settings.Position = 12;
  settings.Quality = 70;
  settings.Format = ".png";
  EXPECT_FALSE(ParseBatchArguments({"a.mkv"}, settings).options->record);
  settings.Record = 1;
  const BatchParse parse = ParseBatchArguments({"a.mkv"}, settings);
  ASSERT_TRUE(parse.options);
  EXPECT_EQ(parse.options->grid, "4x4");
  EXPECT_EQ(parse.options->cellSize, "320x180");
  EXPECT_EQ(parse.options->position, 12);
  EXPECT_EQ(parse.options->quality, 70);
  EXPECT_EQ(parse.options->format, ".png");
  EXPECT_TRUE(parse.options->record);
  // Previews' sheets are JPEG whatever the settings say.
  EXPECT_EQ(ParseBatchArguments({"--previews", "a.mkv"}, settings).options->format, ".jpg");
}

TEST(BatchOptionsTest, UnusableCommandLinesAreRefusedWithTheirReason) {
  const std::string kGridForm = " (expected CxR: columns and rows, whole numbers from 1, joined by a lower-case x)";
  const std::string kSizeForm =
      " (expected WxH: width and height in pixels, whole numbers from 1, joined by a lower-case x)";
  const std::string kShardForm = " (expected I/N: share I of N, counted from 0, so I below N)";
  const struct {
    std::vector<std::string> arguments;
    std::string reason;
  } cases[] = {
      {{"--frobnicate", "a.mkv"}, "unknown option --frobnicate"},
      {{"--grid", "3by3", "a.mkv"}, "bad value for --grid: 3by3" + kGridForm},
      {{"--grid", "0x3", "a.mkv"}, "bad value for --grid: 0x3" + kGridForm},
      {{"--grid", "3x", "a.mkv"}, "bad value for --grid: 3x" + kGridForm},
      {{"--size", "-320x180", "a.mkv"}, "bad value for --size: -320x180" + kSizeForm},
      {{"--quality", "256", "a.mkv"}, "bad value for --quality: 256 (expected a whole number from 0 to 255)"},
      {{"--shard", "4/4", "a.mkv"}, "bad value for --shard: 4/4" + kShardForm},
      {{"--shard", "1/0", "a.mkv"}, "bad value for --shard: 1/0" + kShardForm},
      {{"--jobs", "0", "a.mkv"}, "bad value for --jobs: 0 (expected a whole number from 1 to 4096)"},
      {{"--recursive=1", "a.mkv"}, "--recursive takes no value"},
      {{"--json=yes", "a.mkv"}, "--json takes no value"},
      {{"--frames-from=", "a.mkv"}, "bad value for --frames-from:  (expected the path of a record)"},
      {{"a.mkv", "--frames-from"}, "--frames-from needs a value"},
      {{"a.mkv", "--grid"}, "--grid needs a value"},
      {{"--recursive"}, "no video or folder named"},
      {{"-r", "a.mkv"}, "unknown option -r"},  // one dash is an option too
      {{"a.mkv", "-grid", "4x4"}, "unknown option -grid"},
      {{"--format", "gif", "a.mkv"}, "bad value for --format: gif (expected jpeg, png or webp)"},
      {{"--format=.png", "a.mkv"}, "bad value for --format: .png (expected jpeg, png or webp)"},
      {{"--format", "png", "--previews", "a.mkv"},
       "--format applies to pictures, not to --previews (their sheets are JPEG)"},
  };
  for (const auto& c : cases) {
    const BatchParse parse = Parse(c.arguments);
    EXPECT_FALSE(parse.options) << c.reason;
    EXPECT_EQ(parse.error, c.reason);
  }
}

class BatchFilesTest : public ::testing::Test {
 protected:
  BatchFilesTest() {
    for (const char* name : {"b.mkv", "A.MP4", "notes.txt", "sub/c.webm", "sub/deeper/d.ogv", "sub/e.avi",
                             "\xff.mkv", "z/\xfe.mp4"})
      Touch(name);
    fs::create_directory_symlink("..", root_ / "sub" / "loop");
    fs::create_directory(root_ / "folder.mkv");
  }

  void Touch(const std::string& relative) const {
    fs::create_directories((root_ / relative).parent_path());
    test_support::WriteWholeFile(root_ / relative, "x");
  }

  std::vector<std::string> Relatives(const BatchOptions& options) const {
    std::vector<std::string> names;
    for (const BatchItem& item : SelectBatchItems(options).items) names.push_back(item.relativePath);
    return names;
  }

  BatchOptions Over(bool recursive) const {
    BatchOptions options;
    options.paths = {root_.string()};
    options.recursive = recursive;
    return options;
  }

  ScratchFolder scratch_;
  fs::path root_ = scratch_.MakeFolder("library");
};

TEST_F(BatchFilesTest, FoldersGiveTheirVideosSortedBytewiseWithoutFollowingLinks) {
  EXPECT_EQ(Relatives(Over(false)), (std::vector<std::string>{"A.MP4", "b.mkv", "\xff.mkv"}));
  EXPECT_EQ(Relatives(Over(true)), (std::vector<std::string>{"A.MP4", "b.mkv", "sub/c.webm", "sub/deeper/d.ogv",
                                                             "sub/e.avi", "z/\xfe.mp4", "\xff.mkv"}));
}

TEST_F(BatchFilesTest, ShardsTakeEveryNthFileAndTogetherCoverTheListOnce) {
  const std::vector<std::string> all = Relatives(Over(true));
  const struct {
    int64_t index, count;
    std::vector<std::string> expected;
  } cases[] = {
      {0, 1, all},
      {0, 3, {all[0], all[3], all[6]}},
      {2, 3, {all[2], all[5]}},
      {6, 7, {all[6]}},
      {7, 8, {}},
  };
  for (const auto& c : cases) {
    BatchOptions options = Over(true);
    options.shard = {c.index, c.count};
    EXPECT_EQ(Relatives(options), c.expected) << c.index << "/" << c.count;
  }
  std::multiset<std::string> covered;
  for (int64_t index : {0, 1}) {
    BatchOptions options = Over(true);
    options.shard = {index, 2};
    for (const std::string& name : Relatives(options)) covered.insert(name);
  }
  EXPECT_EQ(covered, std::multiset<std::string>(all.begin(), all.end()));
}

TEST_F(BatchFilesTest, OutputsGoBesideTheVideoOrMirrorTheTreeBelowTheOutputFolder) {
  BatchOptions options = Over(true);
  options.paths.push_back((root_ / "sub" / "." / "e.avi").string());  // made once, as part of the folder
  std::vector<BatchItem> items = SelectBatchItems(options).items;
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[2].outputPath, (root_ / "sub/c.jpg").string());
  EXPECT_EQ(items[4].relativePath, "sub/e.avi");

  options.outputFolder = "/out";
  items = SelectBatchItems(options).items;
  EXPECT_EQ(items[3].outputPath, "/out/sub/deeper/d.jpg");
  EXPECT_EQ(items[6].outputPath, "/out/\xff.jpg");

  options.format = ".webp";  // the extension follows the format
  items = SelectBatchItems(options).items;
  EXPECT_EQ(items[3].outputPath, "/out/sub/deeper/d.webp");
}

TEST_F(BatchFilesTest, VideosThatWouldShareAPictureBothFailNamingEachOther) {
  Touch("b.mp4");
  BatchOptions options = Over(false);
  // A.MP4 b.mkv b.mp4 ÿ.mkv: shard 1/2 holds b.mkv alone of the two, and
  // still refuses it, as shard 0/2 refuses b.mp4.
  options.shard = {1, 2};
  const BatchSelection selection = SelectBatchItems(options);
  ASSERT_EQ(selection.problems.size(), 1u);
  EXPECT_EQ(selection.problems[0].path, (root_ / "b.mkv").string());
  EXPECT_NE(selection.problems[0].reason.find((root_ / "b.mp4").string()), std::string::npos);
  for (const BatchItem& item : selection.items) EXPECT_NE(item.outputPath, (root_ / "b.jpg").string());
}

TEST_F(BatchFilesTest, MissingPathsAndOtherFilesAreProblemsAndNamedFilesAreTakenWhateverTheirName) {
  BatchOptions options;
  options.paths = {(root_ / "missing.mkv").string(), "/dev/null", (root_ / "notes.txt").string()};
  const BatchSelection selection = SelectBatchItems(options);
  ASSERT_EQ(selection.problems.size(), 2u);
  EXPECT_EQ(selection.problems[0].reason, "No such file or directory");
  EXPECT_EQ(selection.problems[1].reason, "not a video file or a folder");
  ASSERT_EQ(selection.items.size(), 1u);
  EXPECT_EQ(selection.items[0].relativePath, "notes.txt");
}

TEST(BatchProgressTest, TheLineCountsFilesAndEstimatesTheRest) {
  EXPECT_EQ(FormatEta(41), "0:41");
  EXPECT_EQ(FormatEta(725), "12:05");
  EXPECT_EQ(FormatEta(3723), "1:02:03");
  BatchProgress progress(340, stderr, false);
  const auto start = BatchProgress::Clock::now();
  EXPECT_EQ(progress.ProgressLine(start), "0/340 files, 0 failed");
  for (int i = 0; i < 10; ++i) progress.Saved();
  progress.Skipped();
  progress.Failed("x.mkv", "broken");
  progress.Failed("y.mkv", "broken");
  // 12 run in 12 s: a second a file for the 328 left.
  EXPECT_EQ(progress.ProgressLine(start + std::chrono::seconds(12)).substr(0, 31), "13/340 files, 2 failed, ETA 5:2");
}

}  // namespace
}  // namespace stillreel
