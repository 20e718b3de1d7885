// The batch command line and the choice of videos and outputs, on scratch trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "startup/batch/batch_extensions.h"
#include "startup/batch/batch_files.h"
#include "startup/batch/batch_options.h"
#include "startup/batch/batch_places.h"
#include "startup/batch/batch_progress.h"
#include "startup/batch/batch_shard.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;

// Parses over default settings, so that what a test sees comes from its arguments alone.
BatchParse Parse(std::vector<std::string> arguments) { return ParseBatchArguments(arguments, JobSettings{}); }

// Values come both as "--size 320x180" and as "--size=320x180". A path keeps its spaces and
// quotes, and the last "--grid" is a path because it stands after "--".
TEST(BatchOptionsTest, OptionsTakeValuesInBothFormsAndPathsStayWhole) {
  const BatchParse parse = Parse({"--grid", "4x3", "--size=320x180", "--position", "30", "--quality", "90",
                                  "--output-dir", "/o", "--skip-existing", "--recursive", "--jobs", "3",
                                  "--shard", "1/4", "--json", "--frames-from", "/r/a b.json", "--format=WebP",
                                  "/v/my clip \"1\".mkv", "--", "--grid"});
  // Ends the test on failure, since the options are dereferenced on the next line.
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
  // The format is matched in any case and kept as the picture's extension, dot included: "WebP"
  // becomes ".webp".
  EXPECT_EQ(o.format, ".webp");
  EXPECT_EQ(o.paths, (std::vector<std::string>{"/v/my clip \"1\".mkv", "--grid"}));
}

// --help and -h ask for the usage wherever they stand among the options; after
// "--" they are paths, as "-" alone always is.
TEST(BatchOptionsTest, HelpBeforeTheEndOfTheOptionsAndDashPathsAfterIt) {
  // The first list spells out its type because the others, being bare braces, take theirs from it.
  // In the last one --help is followed by an unknown option, which must not turn the request for
  // help into an error.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"-h"}, {"--grid", "4x4", "a.mkv", "-h"},
        {"--json", "--help", "--bogus"}}) {
    const BatchParse parse = Parse(arguments);
    EXPECT_TRUE(parse.help) << arguments.back();
    // Help leaves no options behind, so a caller cannot go on to a run by mistake.
    EXPECT_FALSE(parse.options) << arguments.back();
  }
  const BatchParse paths = Parse({"-", "--", "-h", "--help", "-a.mkv"});
  ASSERT_TRUE(paths.options) << paths.error;
  EXPECT_FALSE(paths.help);
  // The "--" itself is not among the paths, while the "-" before it is.
  EXPECT_EQ(paths.options->paths, (std::vector<std::string>{"-", "-h", "--help", "-a.mkv"}));
}

TEST(BatchOptionsTest, DefaultsComeFromTheSettings) {
  JobSettings settings;
  settings.Thumbnails = "4x4";
  settings.ScreenSize = "320x180";
  settings.Position = 12;
  settings.Quality = 70;
  settings.Format = ".png";
  // Without a record setting and without --json, no record is asked for; the next line turns it on
  // through the settings alone.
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
  // The settings' Pick, and --pick over it.
  settings.PickShots = 1;
  // The setting decides when --pick is absent, and --pick wins in both directions: "even" turns
  // off what the settings turned on, and "Shots", in any case, turns it on over default settings.
  EXPECT_TRUE(ParseBatchArguments({"a.mkv"}, settings).options->pickShots);
  EXPECT_FALSE(ParseBatchArguments({"--pick", "even", "a.mkv"}, settings).options->pickShots);
  EXPECT_TRUE(ParseBatchArguments({"--pick=Shots", "a.mkv"}, JobSettings{}).options->pickShots);
  // Previews' sheets are JPEG whatever the settings say.
  EXPECT_EQ(ParseBatchArguments({"--previews", "a.mkv"}, settings).options->format, ".jpg");
}

TEST(BatchOptionsTest, UnusableCommandLinesAreRefusedWithTheirReason) {
  // The endings of the messages that several cases share. The cases put "bad value for", the
  // option and the value as typed in front of them.
  const std::string kGridForm = " (expected CxR: columns and rows, whole numbers from 1, joined by a lower-case x)";
  const std::string kSizeForm =
      " (expected WxH: width and height in pixels, whole numbers from 1, joined by a lower-case x)";
  const std::string kShardForm = " (expected I/N: share I of N, counted from 0, so I below N; or env)";
  const std::string kOneBasedForm =
      " (expected I/N with --one-based: share I of N, counted from 1, so I from 1 to N)";
  // Each command line has one fault and the exact message for it. Shares counted from 0 stop below
  // N, so 4/4 is refused. 4/3 is refused with the one-based wording although --one-based comes
  // after it, so a share can be judged only once all options are read. Formats are given by name:
  // ".png" is refused here although the settings hold it in that form.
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
      {{"--pick", "scenes", "a.mkv"}, "bad value for --pick: scenes (expected even or shots)"},
      {{"--shard", "1/0", "a.mkv"}, "bad value for --shard: 1/0" + kShardForm},
      {{"--shard", "+1/3", "a.mkv"}, "bad value for --shard: +1/3" + kShardForm},
      {{"--one-based", "--shard", "0/3", "a.mkv"}, "bad value for --shard: 0/3" + kOneBasedForm},
      {{"--shard", "4/3", "--one-based", "a.mkv"}, "bad value for --shard: 4/3" + kOneBasedForm},
      {{"--one-based", "a.mkv"}, "--one-based needs --shard I/N"},
      {{"--shard-count", "4", "--shard", "1/4", "a.mkv"}, "--shard-count needs --shard env"},
      {{"--shard-count", "0", "a.mkv"},
       "bad value for --shard-count: 0 (expected a whole number from 1 to 1000000000)"},
      {{"--dry-run=no", "a.mkv"}, "--dry-run takes no value"},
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
    // A refused command line gives no options at all, not the ones read before the fault.
    EXPECT_FALSE(parse.options) << c.reason;
    EXPECT_EQ(parse.error, c.reason);
  }
}

TEST(BatchExtensionsTest, ExtAddsToTheListWithAPlusAndOtherwiseReplacesIt) {
  // A short list in place of the default one, so that the expected results can be written out.
  const std::vector<std::string> base = {"mkv", "mp4"};
  const struct {
    const char* value;
    // Empty when the value is refused. One bad part refuses the whole value: "mkv," fails for the
    // empty part after its comma.
    std::optional<std::vector<std::string>> list;
  } cases[] = {
      {"+mkv2,foo", std::vector<std::string>{"mkv", "mp4", "mkv2", "foo"}},
      {"+.y4m,MKV", std::vector<std::string>{"mkv", "mp4", "y4m"}},  // a dot in front; no repeats, in any case
      {"ts", std::vector<std::string>{"ts"}},
      {".ts,m2ts,ts", std::vector<std::string>{"ts", "m2ts"}},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"mkv,", std::nullopt},
      {",mkv", std::nullopt},
      {"tar.gz", std::nullopt},  // only the last extension counts
      {"a b", std::nullopt},
      {"a/b", std::nullopt},
      {"++mkv", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(WithExtensionOption(base, c.value), c.list) << c.value;
  // Letter case does not matter, but only a real extension of the last name counts: ".mkv2" is a
  // whole name that begins with a dot, and in "/v.mkv2/clip" the extension is the folder's.
  EXPECT_TRUE(HasExtensionIn("/v/CLIP.MKV2", {"mkv2"}));
  EXPECT_FALSE(HasExtensionIn("/v/.mkv2", {"mkv2"}));
  EXPECT_FALSE(HasExtensionIn("/v.mkv2/clip", {"mkv2"}));

  // The options apply in the order given: "+foo" adds to the default list, "bar" replaces all of
  // that, and "+baz" adds to "bar", which leaves bar and baz.
  const BatchParse replaced = Parse({"--ext", "+foo", "--ext", "bar", "--ext=+baz", "a"});
  ASSERT_TRUE(replaced.options) << replaced.error;
  EXPECT_EQ(replaced.options->extensions, (std::vector<std::string>{"bar", "baz"}));
  EXPECT_EQ(Parse({"a"}).options->extensions, DefaultWalkExtensions());
  EXPECT_EQ(Parse({"--ext", "a,,b", "a"}).error,
            "bad value for --ext: a,,b (expected extensions joined by commas: mkv,mp4 in place of the list, +mkv2,foo "
            "added to it)");
}

class BatchFilesTest : public ::testing::Test {
 protected:
  // The names cover what the walk must tell apart: an upper-case extension, a file that is no
  // video, folders at two depths, and names that are not UTF-8.
  BatchFilesTest() {
    for (const char* name : {"b.mkv", "A.MP4", "notes.txt", "sub/c.webm", "sub/deeper/d.ogv", "sub/e.avi",
                             "\xff.mkv", "z/\xfe.mp4"})
      Touch(name);
    // The link's target is relative to the folder that holds it, so sub/loop leads back to the
    // library itself and a walk that followed it would go round. The folder made next has a
    // video's extension and must not be listed as a video.
    fs::create_directory_symlink("..", root_ / "sub" / "loop");
    fs::create_directory(root_ / "folder.mkv");
  }

  // Makes the folders on the way, then a file of one byte. No real video is needed, because these
  // tests only choose files and never open them as videos.
  void Touch(const std::string& relative) const {
    fs::create_directories((root_ / relative).parent_path());
    test_support::WriteWholeFile(root_ / relative, "x");
  }

  // Gives the chosen videos in selection order. Problems are dropped, so a test that cares about
  // them calls SelectBatchItems itself.
  std::vector<std::string> Relatives(const BatchOptions& options) const {
    std::vector<std::string> names;
    for (const BatchItem& item : SelectBatchItems(options).items) names.push_back(item.relativePath);
    return names;
  }

  // Options with the library as the only PATH. The output folder stays unset and the shard at its
  // default, which takes every video.
  BatchOptions Over(bool recursive) const {
    BatchOptions options;
    options.paths = {root_.string()};
    options.recursive = recursive;
    return options;
  }

  // Must stay above root_: members are initialised in the order they are declared, and root_ is
  // made from this one.
  ScratchFolder scratch_;
  fs::path root_ = scratch_.MakeFolder("library");
};

TEST_F(BatchFilesTest, FoldersGiveTheirVideosSortedBytewiseWithoutFollowingLinks) {
  // Bytes are compared as unsigned values without folding case: 'A' is 0x41, 'b' is 0x62, and 0xFF
  // comes last. Signed chars would put the last name first.
  EXPECT_EQ(Relatives(Over(false)), (std::vector<std::string>{"A.MP4", "b.mkv", "\xff.mkv"}));
  // The whole relative path is the sort key, so a folder's contents fall between the files beside
  // it: sub/deeper/d.ogv stands between sub/c.webm and sub/e.avi.
  EXPECT_EQ(Relatives(Over(true)), (std::vector<std::string>{"A.MP4", "b.mkv", "sub/c.webm", "sub/deeper/d.ogv",
                                                             "sub/e.avi", "z/\xfe.mp4", "\xff.mkv"}));
}

// The share of each video, for count shares, by its relative path.
std::map<std::string, int64_t> SharesOf(const BatchOptions& over, int64_t count,
                                        const std::function<std::vector<std::string>(const BatchOptions&)>& take) {
  std::map<std::string, int64_t> shares;
  // Runs the selection once for each index, as separate shards would. emplace refuses a name that
  // is already there, which shows up as a video in two shares.
  for (int64_t index = 0; index < count; ++index) {
    BatchOptions options = over;
    options.shard = {index, count};
    for (const std::string& name : take(options))
      EXPECT_TRUE(shares.emplace(name, index).second) << name << " is in two shares of " << count;
  }
  return shares;
}

// Shares cover the list once each, and a video stays in its share when
// others are added around it (a sorted position would move them all).
TEST_F(BatchFilesTest, ShardsPartitionTheVideosAndKeepEachInItsShareAsTheLibraryGrows) {
  // Wraps the fixture's method so that SharesOf, a free function, can call it.
  const auto take = [this](const BatchOptions& options) { return Relatives(options); };
  const std::vector<std::string> all = Relatives(Over(true));
  for (const int64_t count : {1, 2, 3, 7}) {
    const std::map<std::string, int64_t> before = SharesOf(Over(true), count, take);
    // No name is in two shares, as SharesOf checks, so an equal count means that none was left out
    // either.
    EXPECT_EQ(before.size(), all.size()) << count;
    // The new names sort before, between and after the old ones: "0first.mkv" comes first,
    // "b0.mkv" follows "b.mkv", and the name with two 0xFF bytes comes last.
    for (const char* added : {"0first.mkv", "b0.mkv", "sub/c0.webm", "\xff\xff.mkv"}) Touch(added);
    const std::map<std::string, int64_t> after = SharesOf(Over(true), count, take);
    EXPECT_EQ(after.size(), all.size() + 4) << count;
    // at() throws for a video that is gone from the later shares, so a lost video fails the test
    // as a moved one does.
    for (const auto& [name, share] : before) EXPECT_EQ(after.at(name), share) << name << " moved, of " << count;
    // Puts the tree back, because the next count compares its first run with the list taken before
    // the loop.
    for (const char* added : {"0first.mkv", "b0.mkv", "sub/c0.webm", "\xff\xff.mkv"}) fs::remove(root_ / added);
  }
}

// The share is FNV-1a 64 of the path below its PATH, modulo the count, which
// anyone can compute again (the README gives it in a few lines of Python).
TEST(BatchShardTest, TheShareIsFnv1aOfTheRelativePathModuloTheCount) {
  EXPECT_EQ(ShardHash(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(ShardHash("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(ShardHash("foobar"), 0x85944171f73967e8ULL);
  EXPECT_EQ(ShardHash("\xff.mkv"), 0x778eee63e26c1d86ULL);  // bytes, whatever their encoding
  // 16 leaves 1 when divided by 3, so a hexadecimal number leaves the same remainder as the sum of
  // its digits. Here the sum is 137, which leaves 2, the index asked for.
  EXPECT_TRUE(InShard("b.mkv", {2, 3}));                      // 0xc8b1bba5dafec301 % 3
  // Only the extension differs from the name above, yet the share does too: the hash takes in the
  // whole name.
  EXPECT_TRUE(InShard("b.mp4", {1, 3}));
}

// Looks variables up in a map instead of the process's environment, so a test neither depends on
// the machine nor changes it. A name that is not in the map gives nullopt, which is how an unset
// variable is told from one that is set.
ShardChoice Resolve(const ShardRequest& request, const std::map<std::string, std::string>& variables) {
  return ResolveShard(request, [&variables](const std::string& name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
  });
}

// The index is always counted from 0 in the result. A Slurm task's is its ID less the lowest ID,
// divided by the step, which is 1 when not set: with IDs 2, 6, 10 and 14, task 14 gives (14 - 2) /
// 4 = 3. The Kubernetes index already counts from 0, but its count has to come from the request.
// With no share asked for, the result is 0 of 1, the whole list.
TEST(BatchShardTest, SharesComeFromTheCommandLineOrAnArrayJobsVariables) {
  const struct {
    const char* name;
    // Its fields in order: the text given to --shard, whether it counts from 1, and the value of
    // --shard-count.
    ShardRequest request;
    std::map<std::string, std::string> variables;
    int64_t index, count;
  } cases[] = {
      {"none", {}, {}, 0, 1},
      {"counted from 0", {"2/3"}, {}, 2, 3},
      {"counted from 1", {"3/3", true}, {}, 2, 3},
      {"slurm from 0",
       {"env"},
       {{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_MIN", "0"}, {"SLURM_ARRAY_TASK_COUNT", "4"}},
       0,
       4},
      {"slurm from 1",
       {"env"},
       {{"SLURM_ARRAY_TASK_ID", "4"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_COUNT", "4"}},
       3,
       4},
      {"slurm with a step",
       {"env"},
       {{"SLURM_ARRAY_TASK_ID", "14"},
        {"SLURM_ARRAY_TASK_MIN", "2"},
        {"SLURM_ARRAY_TASK_COUNT", "4"},
        {"SLURM_ARRAY_TASK_STEP", "4"}},
       3,
       4},
      {"slurm, its count given too",
       {"env", false, 4},
       {{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_MIN", "0"}, {"SLURM_ARRAY_TASK_COUNT", "4"}},
       1,
       4},
      {"kubernetes", {"env", false, 5}, {{"JOB_COMPLETION_INDEX", "4"}}, 4, 5},
  };
  for (const auto& c : cases) {
    const ShardChoice choice = Resolve(c.request, c.variables);
    // Names the case and stops on failure, since the shard is dereferenced below.
    ASSERT_TRUE(choice.shard) << c.name << ": " << choice.error;
    EXPECT_EQ(choice.shard->index, c.index) << c.name;
    EXPECT_EQ(choice.shard->count, c.count) << c.name;
  }
}

TEST(BatchShardTest, MissingOrUnfittingVariablesAreRefusedByName) {
  // A set that fits together: task 3 of IDs 1 to 3. Most cases below change or drop one variable
  // of it, so the message can only be about that one.
  const std::map<std::string, std::string> slurm = {
      {"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_COUNT", "3"}};
  // Works on a copy, so the cases cannot affect one another.
  const auto with = [&slurm](const std::string& name, const std::string& value) {
    std::map<std::string, std::string> changed = slurm;
    changed[name] = value;
    return changed;
  };
  const auto without = [&slurm](const std::string& name) {
    std::map<std::string, std::string> changed = slurm;
    changed.erase(name);
    return changed;
  };
  // The ranges in the messages follow from the other variables: the lowest ID may not exceed the
  // task's own, so with ID 3 a minimum of 4 is "not a whole number from 0 to 3". Task 9 would be
  // index 9 - 1 = 8, past the last index 2. A Kubernetes index of 4 with a count of 4 fails
  // because the indexes end at 3.
  const struct {
    ShardRequest request;
    std::map<std::string, std::string> variables;
    std::string error;
  } cases[] = {
      {{"env"},
       {},
       "--shard env: neither SLURM_ARRAY_TASK_ID (a Slurm array) nor JOB_COMPLETION_INDEX (a Kubernetes indexed job) "
       "is set"},
      {{"env"}, without("SLURM_ARRAY_TASK_MIN"), "--shard env: SLURM_ARRAY_TASK_MIN is not set"},
      {{"env"}, without("SLURM_ARRAY_TASK_COUNT"), "--shard env: SLURM_ARRAY_TASK_COUNT is not set"},
      {{"env"},
       with("SLURM_ARRAY_TASK_ID", "x"),
       "--shard env: SLURM_ARRAY_TASK_ID=x is not a whole number from 0 to 9223372036854775807"},
      {{"env"},
       with("SLURM_ARRAY_TASK_MIN", "4"),
       "--shard env: SLURM_ARRAY_TASK_MIN=4 is not a whole number from 0 to 3"},
      {{"env"},
       with("SLURM_ARRAY_TASK_COUNT", "0"),
       "--shard env: SLURM_ARRAY_TASK_COUNT=0 is not a whole number from 1 to 1000000000"},
      // --array=1,3,9: task 9 has no place among three.
      {{"env"},
       with("SLURM_ARRAY_TASK_ID", "9"),
       "--shard env: SLURM_ARRAY_TASK_ID=9 is not one of the 3 tasks from 1, 1 apart (an array with gaps cannot "
       "be split by its IDs: give --shard I/N)"},
      {{"env", false, 4}, slurm, "--shard env: --shard-count 4 is not the array's SLURM_ARRAY_TASK_COUNT=3"},
      {{"env"},
       {{"JOB_COMPLETION_INDEX", "0"}},
       "--shard env: JOB_COMPLETION_INDEX needs --shard-count N, the job's completions"},
      {{"env", false, 4},
       {{"JOB_COMPLETION_INDEX", "4"}},
       "--shard env: JOB_COMPLETION_INDEX=4 is not a whole number from 0 to 3"},
      {{"env", true}, slurm, "--one-based needs --shard I/N"},
  };
  for (const auto& c : cases) {
    const ShardChoice choice = Resolve(c.request, c.variables);
    EXPECT_FALSE(choice.shard) << c.error;
    EXPECT_EQ(choice.error, c.error);
  }
}

TEST_F(BatchFilesTest, OutputsGoBesideTheVideoOrMirrorTheTreeBelowTheOutputFolder) {
  BatchOptions options = Over(true);
  // The same file as one from the walk, spelled with an extra "." so that comparing the texts
  // would not find the repeat.
  options.paths.push_back((root_ / "sub" / "." / "e.avi").string());  // made once, as part of the folder
  std::vector<BatchItem> items = SelectBatchItems(options).items;
  // The library's own seven videos and no eighth. The check must end the test on failure, since
  // items are read by index from here on.
  ASSERT_EQ(items.size(), 7u);
  // With no output folder the picture goes beside its video, the extension replaced.
  EXPECT_EQ(items[2].outputPath, (root_ / "sub/c.jpg").string());
  // The video named twice keeps its path below the library rather than becoming plain "e.avi". The
  // share is taken from this path.
  EXPECT_EQ(items[4].relativePath, "sub/e.avi");

  // Two PATHs: each one's tree below its name.
  options.outputFolder = "/out";
  items = SelectBatchItems(options).items;
  // The second PATH adds no video of its own, yet it still makes two PATHs, so the library's tree
  // goes below its name.
  EXPECT_EQ(items[3].outputPath, "/out/library/sub/deeper/d.jpg");
  EXPECT_EQ(items[6].outputPath, "/out/library/\xff.jpg");
  EXPECT_EQ(items[3].relativePath, "sub/deeper/d.ogv") << "the share still follows the path below the PATH";

  // One PATH: its tree straight below the output folder.
  options.paths.pop_back();
  // With one PATH left there is nothing to keep apart, and the "library" level disappears.
  items = SelectBatchItems(options).items;
  EXPECT_EQ(items[3].outputPath, "/out/sub/deeper/d.jpg");
  EXPECT_EQ(items[6].outputPath, "/out/\xff.jpg");

  options.format = ".webp";  // the extension follows the format
  items = SelectBatchItems(options).items;
  EXPECT_EQ(items[3].outputPath, "/out/sub/deeper/d.webp");
}

// A place is the level below the output folder that keeps one PATH's pictures from another's.
// Repeats get -2, -3 and so on, but a number that would give another PATH's own name is passed
// over: the second x cannot be x-2, which the third PATH holds, so it becomes x-3. A file's number
// goes before its extension. A folder and a file of the same name do not clash.
TEST(BatchPlacesTest, EachPathGetsAPlaceOfItsOwnNamedAfterIt) {
  const struct {
    const char* name;
    std::vector<NamedPath> paths;
    std::vector<std::string> places;
  } cases[] = {
      {"one PATH has none", {{"/a/STREAM", true}}, {""}},
      {"names as they are", {{"/a/tree/nested", true}, {"nestcopy/", true}, {"v/clip.mp4", false}},
       {"nested", "nestcopy", "clip.mp4"}},
      {"repeats numbered in order",
       {{"/cardA/STREAM", true}, {"/cardB/STREAM/", true}, {"/cardC/STREAM/.", true}},
       {"STREAM", "STREAM-2", "STREAM-3"}},
      {"another PATH's own name passed over",
       {{"/a/x", true}, {"/b/x", true}, {"/c/x-2", true}},
       {"x", "x-3", "x-2"}},
      {"files numbered before their extension",
       {{"/cardA/00000.MTS", false}, {"/cardB/00000.MTS", false}, {"/cardC/noext", false}, {"/d/noext", false}},
       {"00000.MTS", "00000-2.MTS", "noext", "noext-2"}},
      {"folders and files named apart", {{"/a/clip", true}, {"/b/clip", false}}, {"clip", "clip"}},
  };
  for (const auto& c : cases) EXPECT_EQ(PathPlaces(c.paths), c.places) << c.name;

  // The top folder has no last name to use, so it gets a fixed one.
  EXPECT_EQ(PathName("/"), "root");
  EXPECT_EQ(PathName("a//b/"), "b");
  // Dots carry no name of their own, so they are worked out against the working folder: "x/.."
  // cancels to the folder itself, and ".." gives the one above.
  EXPECT_EQ(PathName("."), fs::current_path().filename().native());
  EXPECT_EQ(PathName("x/.."), fs::current_path().filename().native());
  EXPECT_EQ(PathName(".."), fs::current_path().parent_path().filename().native());
}

TEST_F(BatchFilesTest, VideosThatWouldShareAPictureBothFailNamingEachOther) {
  // Gives b.mkv a neighbour that differs only in its extension, so both would be written to b.jpg.
  Touch("b.mp4");
  BatchOptions options = Over(false);
  // Shard 1/2 holds b.mkv alone of the two (b.mp4 is in 0/2), and still
  // refuses it, as shard 0/2 refuses b.mp4.
  options.shard = {1, 2};
  // The clash has to be looked for in the full list before the shard is applied. Looked for
  // afterwards, each shard would see one of the two videos and both would write the same picture.
  const BatchSelection selection = SelectBatchItems(options);
  // Only this shard's own video is reported, so over all shards each of the two is named once.
  ASSERT_EQ(selection.problems.size(), 1u);
  EXPECT_EQ(selection.problems[0].path, (root_ / "b.mkv").string());
  EXPECT_EQ(selection.problems[0].reason, "the picture was not made: " + (root_ / "b.jpg").string() +
                                              " would also be written for " + (root_ / "b.mp4").string());
  // The refused video must also be gone from the work list, or its picture would be made in spite
  // of the problem.
  for (const BatchItem& item : selection.items) EXPECT_NE(item.outputPath, (root_ / "b.jpg").string());
}

TEST_F(BatchFilesTest, MissingPathsAndOtherFilesAreProblemsAndNamedFilesAreTakenWhateverTheirName) {
  BatchOptions options;
  // One PATH that does not exist, one that exists but is neither file nor folder, and one ordinary
  // file without a video's extension.
  options.paths = {(root_ / "missing.mkv").string(), "/dev/null", (root_ / "notes.txt").string()};
  const BatchSelection selection = SelectBatchItems(options);
  // The problems keep the order of the PATHs, and neither one stops the third PATH from being
  // taken.
  ASSERT_EQ(selection.problems.size(), 2u);
  EXPECT_EQ(selection.problems[0].reason, "the path could not be looked at: No such file or directory");
  EXPECT_EQ(selection.problems[1].reason, "the path was not taken: it is neither a video file nor a folder");
  ASSERT_EQ(selection.items.size(), 1u);
  // The extension list applies to files found in a folder, not to one named outright. Such a
  // file's relative path is just its name.
  EXPECT_EQ(selection.items[0].relativePath, "notes.txt");
}

TEST(BatchProgressTest, TheLineCountsFilesAndEstimatesTheRest) {
  // Minutes are always shown and hours only when there are some: 725 s is 12 × 60 + 5, and 3723 s
  // is 3600 + 2 × 60 + 3. Seconds always take two digits, and so do minutes after an hour.
  EXPECT_EQ(FormatEta(41), "0:41");
  EXPECT_EQ(FormatEta(725), "12:05");
  EXPECT_EQ(FormatEta(3723), "1:02:03");
  const auto start = BatchProgress::Clock::now();
  BatchProgress progress(340, stderr, false, nullptr, Listing::Pictures, start);
  EXPECT_EQ(progress.ProgressLine(start), "0/340 files, 0 failed");
  const auto at12 = start + std::chrono::seconds(12);
  for (int i = 0; i < 10; ++i) progress.Report({"v.mkv", "v.jpg", "", VideoOutcome::Saved, ""}, at12);
  // Counts among the 13 done but not in the pace. If it did, 12 s over 13 videos would give about
  // 302 s for the 327 left, or 5:02 instead of 5:27.
  progress.Report({"s.mkv", "s.jpg", "", VideoOutcome::Skipped, ""}, at12);
  progress.Report({"x.mkv", "", "", VideoOutcome::Failed, "broken"}, at12);
  progress.Report({"y.mkv", "", "", VideoOutcome::Failed, "broken"}, at12);
  // 12 run in 12 s: a second a file for the 327 left.
  EXPECT_EQ(progress.ProgressLine(at12), "13/340 files, 2 failed, ETA 5:27");
}

}  // namespace
}  // namespace stillreel
