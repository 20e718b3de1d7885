#include <gtest/gtest.h>

#include <filesystem>

#include "common/job_settings.h"
#include "support/scratch.h"
#include "video/core/frame_server_script.h"
#include "video/prepare_input.h"

namespace stillreel {
namespace {

using testing::ScratchFolder;
namespace fs = std::filesystem;

constexpr const char* kMissingFrameServer = "Error: error: AviSynth 2\\.5\\.7 not installed";

class PrepareInputTest : public ::testing::Test {
 protected:
  void SetUp() override { CurrentJob() = JobSettings{}; }
  void TearDown() override { CurrentJob() = JobSettings{}; }

  void InstallModule() { testing::WriteWholeFile(modules_ / kFrameServerModuleFileName, ""); }
  PrepareFolders Folders() const { return {modules_.string(), scripts_.string()}; }
  std::string Prepare(const std::string& input) { return PrepareInputIn(input, Folders(), outcome_); }
  fs::path Script() const { return scripts_ / kScriptFileName; }

  ScratchFolder scratch_;
  fs::path modules_ = scratch_.MakeFolder("lib/stillreel");
  fs::path scripts_ = scratch_.MakeFolder("run");
  PrepareOutcome outcome_ = PrepareOutcome::OpenedDirectly;
};

TEST_F(PrepareInputTest, ScriptBytesAreExact) {
  EXPECT_EQ(FrameServerScriptText("/v/a.mkv"),
            "SetMemoryMax(32)\r\nDirectshowSource(\"/v/a.mkv\")\r\nreturn last\r\n\r\n");
  EXPECT_EQ(FrameServerScriptText(""), "SetMemoryMax(32)\r\nDirectshowSource(\"\")\r\nreturn last\r\n\r\n");
}

struct DirectCase {
  const char* input;
  int32_t avsInput;
  bool module;
};

// Opened as they are: no script is written and ScriptPath is untouched.
TEST_F(PrepareInputTest, OpenedDirectly) {
  const DirectCase cases[] = {
      {"/v/clip.AVI", 0, false}, {"/v/clip.divx", 0, false}, {"/v/clip.avi", 2, false},
      {"/v/job.avs", 0, true},   {"/v/job.AVS", 1, true},    {"/v/a\"b.avi", 0, false},
  };
  for (const DirectCase& c : cases) {
    fs::remove(modules_ / kFrameServerModuleFileName);
    if (c.module) InstallModule();
    CurrentJob() = JobSettings{};
    CurrentJob().AVSInput = c.avsInput;
    EXPECT_EQ(Prepare(c.input), c.input);
    EXPECT_EQ(outcome_, PrepareOutcome::OpenedDirectly) << c.input;
    EXPECT_EQ(CurrentJob().ScriptPath, "") << c.input;
    EXPECT_FALSE(fs::exists(Script())) << c.input;
  }
}

struct ScriptCase {
  const char* input;
  int32_t avsInput;
};

TEST_F(PrepareInputTest, ScriptWrittenWithTheModule) {
  InstallModule();
  const ScriptCase cases[] = {
      {"/v/a.mkv", 0}, {"/v/clip.avi", 1}, {"/v/clip.DivX", 1}, {"/v.dir/clip", 0},
      {"", 0},         {"/v/クリップ 1.mp4", 0},
  };
  for (const ScriptCase& c : cases) {
    CurrentJob().AVSInput = c.avsInput;
    EXPECT_EQ(Prepare(c.input), Script().string()) << c.input;
    EXPECT_EQ(outcome_, PrepareOutcome::ScriptWritten) << c.input;
    EXPECT_EQ(CurrentJob().ScriptPath, Script().string());
    EXPECT_EQ(CurrentJob().OpenPath, Script().string());
    EXPECT_EQ(testing::ReadWholeFile(Script()), FrameServerScriptText(c.input)) << c.input;
  }
  EXPECT_EQ(fs::status(Script()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// The frame server reads a relative path from the script's folder, so a path
// relative to the working folder once opened nothing ("stillreel clip.mkv").
TEST_F(PrepareInputTest, RelativePathIsWrittenFromTheWorkingFolder) {
  InstallModule();
  const std::string working = fs::current_path().string();
  EXPECT_EQ(Prepare("clips/a b.mkv"), Script().string());
  EXPECT_EQ(testing::ReadWholeFile(Script()), FrameServerScriptText(working + "/clips/a b.mkv"));
  const std::optional<FrameServerScript> read = ReadFrameServerScript(Script().string());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->mediaPath, working + "/clips/a b.mkv");
}

TEST_F(PrepareInputTest, SecondInputReplacesTheScript) {
  InstallModule();
  Prepare("/v/first-with-a-much-longer-name.mkv");
  Prepare("/v/b.mp4");
  EXPECT_EQ(testing::ReadWholeFile(Script()), FrameServerScriptText("/v/b.mp4"));
  EXPECT_EQ(std::distance(fs::directory_iterator(scripts_), fs::directory_iterator()), 1);
}

TEST_F(PrepareInputTest, PlantedLinkIsNotFollowed) {
  InstallModule();
  const fs::path target = scratch_.path() / "victim.txt";
  testing::WriteWholeFile(target, "keep me");
  fs::create_symlink(target, Script());
  EXPECT_EQ(Prepare("/v/a.mkv"), Script().string());
  EXPECT_EQ(outcome_, PrepareOutcome::ScriptNotWritten);
  EXPECT_EQ(CurrentJob().OpenPath, Script().string());
  EXPECT_EQ(testing::ReadWholeFile(target), "keep me");
  EXPECT_TRUE(fs::is_symlink(Script()));
}

TEST_F(PrepareInputTest, UnwritableFolderIsPassedOn) {
  InstallModule();
  PrepareFolders folders{modules_.string(), (scratch_.path() / "missing").string()};
  EXPECT_EQ(PrepareInputIn("/v/a.mkv", folders, outcome_), (scratch_.path() / "missing" / kScriptFileName).string());
  EXPECT_EQ(outcome_, PrepareOutcome::ScriptNotWritten);
  EXPECT_EQ(CurrentJob().ScriptPath, CurrentJob().OpenPath);
}

TEST_F(PrepareInputTest, NoPrivateFolderWritesNothing) {
  InstallModule();
  EXPECT_EQ(PrepareInputIn("/v/a.mkv", PrepareFolders{modules_.string(), ""}, outcome_),
            std::string("/") + kScriptFileName);
  EXPECT_EQ(outcome_, PrepareOutcome::ScriptNotWritten);
}

TEST_F(PrepareInputTest, PathThatCannotStandBetweenQuotesIsRefused) {
  InstallModule();
  Prepare("/v/earlier.mkv");
  for (const char* input : {"/v/a\"b.mkv", "/v/a\nb.mkv", "/v/a\rb.mkv", "/v/a\")\r\nImport(\"x.mkv"}) {
    EXPECT_EQ(Prepare(input), "") << input;
    EXPECT_EQ(outcome_, PrepareOutcome::PathRefused);
    EXPECT_EQ(CurrentJob().ScriptPath, Script().string());  // the earlier state is kept
    EXPECT_EQ(testing::ReadWholeFile(Script()), FrameServerScriptText("/v/earlier.mkv"));
  }
}

using PrepareInputDeathTest = PrepareInputTest;

TEST_F(PrepareInputDeathTest, MissingModuleEndsTheProgram) {
  for (const char* input : {"/v/clip.mkv", "/v/job.avs", "", "/v/a\"b.mkv"}) {
    EXPECT_EXIT(Prepare(input), ::testing::ExitedWithCode(2), kMissingFrameServer) << input;
  }
  CurrentJob().AVSInput = 1;
  EXPECT_EXIT(Prepare("/v/clip.avi"), ::testing::ExitedWithCode(2), kMissingFrameServer);
  EXPECT_FALSE(fs::exists(Script()));
}

}  // namespace
}  // namespace stillreel
