/*
 * Drives PrepareInputIn, which decides whether an input path is opened as it is or through a small
 * frame server script, and checks the outcome, the path to open and the files on disk. Each test
 * sets the module file, the avsInput value and the folders, then calls through one helper that
 * copies the result into the fixture. Folders lie in a scratch folder, so the module's presence is
 * under the test's control. The media paths themselves mostly do not exist: preparation judges
 * them by their text, without opening the video.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratch.h"
#include "video/core/frame_server_script.h"
#include "video/frame_server_module.h"
#include "video/prepare_input.h"

namespace stillreel {
namespace {

using test_support::ScratchFolder;
namespace fs = std::filesystem;

class PrepareInputTest : public ::testing::Test {
 protected:
  // An empty file will do, since preparation goes by the module's presence at this name and does
  // not load it here.
  void InstallModule() { test_support::WriteWholeFile(modules_ / kFrameServerModuleName, ""); }
  PrepareFolders Folders() const { return {modules_.string(), scripts_.string(), {}}; }
  // Prepares input as the callers do: they keep the script it names.
  std::string Prepare(const std::string& input) { return PrepareWith(input, Folders()); }
  // An empty scriptPath in the result leaves scriptPath_ alone, so after a refusal it still names
  // the script of an earlier call. The outcome and openPath_ are overwritten on every call.
  std::string PrepareWith(const std::string& input, const PrepareFolders& folders) {
    const PreparedInput prepared = PrepareInputIn(input, avsInput_, folders);
    outcome_ = prepared.outcome;
    if (!prepared.scriptPath.empty()) scriptPath_ = prepared.scriptPath;
    openPath_ = prepared.openPath;
    return prepared.openPath;
  }
  fs::path Script() const { return scripts_ / kScriptFileName; }

  // Must stay declared before modules_ and scripts_: members are initialised in declaration order,
  // and both initialisers call it.
  ScratchFolder scratch_;
  fs::path modules_ = scratch_.MakeFolder("lib/stillreel");
  fs::path scripts_ = scratch_.MakeFolder("run");
  PrepareOutcome outcome_ = PrepareOutcome::OpenedDirectly;
  int32_t avsInput_ = 0;
  std::string scriptPath_;  // the script prepared last
  std::string openPath_;
};

TEST_F(PrepareInputTest, ScriptBytesAreExact) {
  EXPECT_EQ(FrameServerScriptText("/v/a.mkv"),
            "SetMemoryMax(32)\r\nDirectshowSource(\"/v/a.mkv\")\r\nreturn last\r\n\r\n");
  // The text function takes an empty path without complaint; turning it away is the job of the
  // preparation step.
  EXPECT_EQ(FrameServerScriptText(""), "SetMemoryMax(32)\r\nDirectshowSource(\"\")\r\nreturn last\r\n\r\n");
}

struct DirectCase {
  const char* input;
  int32_t avsInput;
  bool module;
};

// Opened as they are: no script is written and ScriptPath is untouched.
TEST_F(PrepareInputTest, OpenedDirectly) {
  // An .avi goes direct with avsInput 0 or 2, even without the module, while an .avs needs the
  // module whatever the setting. The quote in the last path does no harm because no script has to
  // hold it.
  const DirectCase cases[] = {
      {"/v/clip.AVI", 0, false}, {"/v/clip.divx", 0, false}, {"/v/clip.avi", 2, false},
      {"/v/job.avs", 0, true},   {"/v/job.AVS", 1, true},    {"/v/a\"b.avi", 0, false},
  };
  for (const DirectCase& c : cases) {
    // One fixture serves all the cases, so the module of an earlier case has to go first. Removing
    // a file that is absent is no error.
    fs::remove(modules_ / kFrameServerModuleName);
    if (c.module) InstallModule();
    scriptPath_.clear();
    avsInput_ = c.avsInput;
    EXPECT_EQ(Prepare(c.input), c.input);
    EXPECT_EQ(outcome_, PrepareOutcome::OpenedDirectly) << c.input;
    EXPECT_EQ(scriptPath_, "") << c.input;
    EXPECT_FALSE(fs::exists(Script())) << c.input;
  }
}

struct ScriptCase {
  const char* input;
  int32_t avsInput;
};

TEST_F(PrepareInputTest, ScriptWrittenWithTheModule) {
  InstallModule();
  // With avsInput 1 an .avi or .divx takes the script route too. In "/v.dir/clip" the dot belongs
  // to the folder, so the file has no extension; the last path must reach the script with its
  // bytes unchanged.
  const ScriptCase cases[] = {
      {"/v/a.mkv", 0}, {"/v/clip.avi", 1}, {"/v/clip.DivX", 1}, {"/v.dir/clip", 0}, {"/v/クリップ 1.mp4", 0},
  };
  for (const ScriptCase& c : cases) {
    avsInput_ = c.avsInput;
    EXPECT_EQ(Prepare(c.input), Script().string()) << c.input;
    EXPECT_EQ(outcome_, PrepareOutcome::ScriptWritten) << c.input;
    EXPECT_EQ(scriptPath_, Script().string());
    EXPECT_EQ(openPath_, Script().string());
    EXPECT_EQ(test_support::ReadWholeFile(Script()), FrameServerScriptText(c.input)) << c.input;
  }
  EXPECT_EQ(fs::status(Script()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// The frame server reads a relative path from the script's folder, so a path
// relative to the working folder once opened nothing ("stillreel clip.mkv").
TEST_F(PrepareInputTest, RelativePathIsWrittenFromTheWorkingFolder) {
  InstallModule();
  const std::string working = fs::current_path().string();
  EXPECT_EQ(Prepare("clips/a b.mkv"), Script().string());
  EXPECT_EQ(test_support::ReadWholeFile(Script()), FrameServerScriptText(working + "/clips/a b.mkv"));
  // Reading the script back shows that the writer and the parser agree on the path, space
  // included.
  const std::optional<FrameServerScript> read = ReadFrameServerScript(Script().string());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->mediaPath, working + "/clips/a b.mkv");
}

TEST_F(PrepareInputTest, SecondInputReplacesTheScript) {
  InstallModule();
  // The longer path comes first, so that a script overwritten without being cut short would keep a
  // visible tail.
  Prepare("/v/first-with-a-much-longer-name.mkv");
  Prepare("/v/b.mp4");
  EXPECT_EQ(test_support::ReadWholeFile(Script()), FrameServerScriptText("/v/b.mp4"));
  // Exactly one entry: replacing the script leaves no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(scripts_), fs::directory_iterator()), 1);
}

TEST_F(PrepareInputTest, PlantedLinkIsNotFollowed) {
  InstallModule();
  const fs::path target = scratch_.path() / "victim.txt";
  test_support::WriteWholeFile(target, "keep me");
  fs::create_symlink(target, Script());
  // The script's path is returned even though nothing was written; only the outcome tells the
  // caller of the failure.
  EXPECT_EQ(Prepare("/v/a.mkv"), Script().string());
  EXPECT_EQ(outcome_, PrepareOutcome::ScriptNotWritten);
  EXPECT_EQ(openPath_, Script().string());
  EXPECT_EQ(test_support::ReadWholeFile(target), "keep me");
  EXPECT_TRUE(fs::is_symlink(Script()));
}

TEST_F(PrepareInputTest, UnwritableFolderIsPassedOn) {
  InstallModule();
  PrepareFolders folders{modules_.string(), (scratch_.path() / "missing").string(), {}};
  EXPECT_EQ(PrepareWith("/v/a.mkv", folders), (scratch_.path() / "missing" / kScriptFileName).string());
  EXPECT_EQ(outcome_, PrepareOutcome::ScriptNotWritten);
  EXPECT_EQ(scriptPath_, openPath_);
}

TEST_F(PrepareInputTest, NoPrivateFolderWritesNothingAndSaysWhy) {
  InstallModule();
  EXPECT_EQ(PrepareWith("/v/a.mkv", PrepareFolders{modules_.string(), "", "the reason"}), "");
  EXPECT_EQ(outcome_, PrepareOutcome::NoPrivateFolder);
  EXPECT_EQ(scriptPath_, "");
}

TEST_F(PrepareInputTest, PathThatCannotStandBetweenQuotesIsRefused) {
  InstallModule();
  Prepare("/v/earlier.mkv");
  // Between the quotes the last path would close the string early: the script would read
  // DirectshowSource("/v/a") and then, on a line of its own, Import("x.mkv").
  for (const char* input : {"/v/a\"b.mkv", "/v/a\nb.mkv", "/v/a\rb.mkv", "/v/a\")\r\nImport(\"x.mkv"}) {
    EXPECT_EQ(Prepare(input), "") << input;
    EXPECT_EQ(outcome_, PrepareOutcome::PathRefused);
    EXPECT_EQ(scriptPath_, Script().string());  // the earlier state is kept
    EXPECT_EQ(test_support::ReadWholeFile(Script()), FrameServerScriptText("/v/earlier.mkv"));
  }
}

// The callers end the program on this outcome (the program tests see the
// message and the status).
TEST_F(PrepareInputTest, MissingModuleIsReported) {
  // The quoted path shows the order of the checks: without the module it reports
  // FrameServerMissing, with it PathRefused.
  for (const char* input : {"/v/clip.mkv", "/v/job.avs", "/v/a\"b.mkv"}) {
    EXPECT_EQ(Prepare(input), "") << input;
    EXPECT_EQ(outcome_, PrepareOutcome::FrameServerMissing) << input;
  }
  avsInput_ = 1;
  EXPECT_EQ(Prepare("/v/clip.avi"), "");
  EXPECT_EQ(outcome_, PrepareOutcome::FrameServerMissing);
  EXPECT_FALSE(fs::exists(Script()));
}

// Options without /i leave the path empty: that names no video, whatever the
// module, the settings or an earlier script, and no script is written for it
// (one naming "" only failed to open later, under the script's own name).
TEST_F(PrepareInputTest, EmptyPathNamesNoVideoAndWritesNothing) {
  // False has to come first, as the module stays once it is installed.
  for (const bool module : {false, true}) {
    if (module) InstallModule();
    for (const int32_t avsInput : {0, 1}) {
      avsInput_ = avsInput;
      EXPECT_EQ(Prepare(""), "") << module << avsInput;
      EXPECT_EQ(outcome_, PrepareOutcome::NoInput) << module << avsInput;
      EXPECT_FALSE(fs::exists(Script())) << module << avsInput;
    }
  }
  Prepare("/v/earlier.mkv");
  EXPECT_EQ(Prepare(""), "");
  EXPECT_EQ(test_support::ReadWholeFile(Script()), FrameServerScriptText("/v/earlier.mkv"));
}

}  // namespace
}  // namespace stillreel
