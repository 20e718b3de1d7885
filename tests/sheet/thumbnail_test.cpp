// The thumbnailer's command line, its picture's shape, and its time limit.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "sheet/thumbnail_job.h"
#include "support/scratch.h"
#include "sheet/thumbnail_command.h"

extern char** environ;

namespace stillreel {
namespace {

namespace fs = std::filesystem;

TEST(ThumbnailCommandTest, InputsMayBeFileUrisDecodedByteForByte) {
  const struct {
    const char* input;
    std::optional<std::string> path;
  } cases[] = {
      {"/v/a b.mkv", "/v/a b.mkv"},
      {"file:///v/a%20b.mkv", "/v/a b.mkv"},
      {"file://localhost/v/%FF%fe.mp4", "/v/\xff\xfe.mp4"},
      {"file:///v/100%25.mp4", "/v/100%.mp4"},
      {"file:///v/a%2", std::nullopt},
      {"file:///v/a%zz", std::nullopt},
      {"file://host/v/a.mkv", std::nullopt},
      {"http://example.invalid/a.mkv", std::nullopt},
      {"relative/a.mkv", "relative/a.mkv"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalPathOfInput(c.input), c.path) << c.input;
}

TEST(ThumbnailCommandTest, SizeAndBothFilesAreNeeded) {
  const auto command = ParseThumbnailArguments({"-s", "256", "file:///v/a.mkv", "/t/out.png"});
  ASSERT_TRUE(command);
  EXPECT_EQ(command->size, 256);
  EXPECT_EQ(command->seconds, kDefaultThumbnailSeconds);
  EXPECT_EQ(command->input, "/v/a.mkv");
  EXPECT_EQ(command->output, "/t/out.png");
  EXPECT_EQ(ParseThumbnailArguments({"--time-limit", "3", "-s", "64", "a", "b"})->seconds, 3);
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"a", "b"}, {"-s", "0", "a", "b"}, {"-s", "x", "a", "b"}, {"-s", "64", "a"},
        {"-s", "64", "a", "b", "c"}, {"-s"}, {"--time-limit", "0", "-s", "64", "a", "b"}})
    EXPECT_FALSE(ParseThumbnailArguments(bad));
}

TEST(ThumbnailCommandTest, CellsKeepTheFramesShapeAndTwoFitTheSize) {
  const struct {
    int32_t width, height, size;
    int32_t cellWidth, cellHeight;
  } cases[] = {
      {320, 240, 256, 128, 96}, {1920, 1080, 128, 64, 36}, {240, 320, 256, 96, 128},
      {100, 100, 33, 16, 16},   {16400, 16, 64, 32, 1},    {0, 0, 64, 32, 32},
  };
  for (const auto& c : cases) {
    const SizePair cell = ThumbnailCellSize(c.width, c.height, c.size);
    EXPECT_EQ(cell.first, c.cellWidth) << c.width << "x" << c.height << " in " << c.size;
    EXPECT_EQ(cell.second, c.cellHeight) << c.width << "x" << c.height << " in " << c.size;
  }
}

// The thumbnailer stopped until past its limit gives up as soon as it runs
// again, and leaves nothing at its output.
TEST(ThumbnailCommandTest, GivesUpCleanlyPastItsTimeLimit) {
  test_support::ScratchFolder scratch;
  const std::string output = (scratch.path() / "out.png").string();
  const std::string clip = std::string(STILLREEL_VIDEO_FIXTURES) + "/h264_bframes.mp4";
  std::vector<std::string> arguments{STILLREEL_PROGRAM, "--thumbnail", "--time-limit", "1", "-s", "128", clip, output};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  kill(pid, SIGSTOP);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(pid, SIGCONT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(fs::is_empty(scratch.path()));
}

}  // namespace
}  // namespace stillreel
