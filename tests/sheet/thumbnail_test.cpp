// The thumbnailer's command line, its picture's shape, and its time limit.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <thread>

#include "picture/picture_mark.h"
#include "sheet/thumbnail_job.h"
#include "support/frame_code.h"
#include "support/program_copy.h"
#include "support/scratch.h"
#include "sheet/thumbnail_command.h"

// POSIX leaves it to the program to declare this; the spawned thumbnailer gets the test's own
// environment through it.
extern char** environ;

namespace stillreel {
namespace {

namespace fs = std::filesystem;

// Only a URI with no host or with localhost names a local file. Escapes take hex digits in either
// case and may give bytes that are not UTF-8, since a Linux file name is just bytes. A cut-off or
// non-hex escape refuses the whole input instead of passing it on undecoded.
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

// Every spelling of the options gives the same command; "--" lets a file
// named like an option through.
TEST(ThumbnailCommandTest, OptionsInEveryFormAndFilesAfterTheMarkerOfTheEnd) {
  const struct {
    std::vector<std::string> arguments;
    int32_t size, seconds;
    const char *input, *output;
  } cases[] = {
      {{"-s", "256", "file:///v/a.mkv", "/t/out.png"}, 256, kDefaultThumbnailSeconds, "/v/a.mkv", "/t/out.png"},
      {{"--time-limit", "3", "-s", "64", "a", "b"}, 64, 3, "a", "b"},
      {{"-s64", "--time-limit=3", "a", "b"}, 64, 3, "a", "b"},
      {{"a", "--size=64", "b"}, 64, kDefaultThumbnailSeconds, "a", "b"},
      {{"--size", "64", "-s", "32", "a", "b"}, 32, kDefaultThumbnailSeconds, "a", "b"},  // the later one holds
      {{"-s", "64", "--", "-a.mkv", "--b.png"}, 64, kDefaultThumbnailSeconds, "-a.mkv", "--b.png"},
      {{"-s", "64", "-", "b"}, 64, kDefaultThumbnailSeconds, "-", "b"},
  };
  for (const auto& c : cases) {
    const ThumbnailParse parse = ParseThumbnailArguments(c.arguments);
    // Stops here on a refusal, as the checks below read through parse.command.
    ASSERT_TRUE(parse.command) << c.arguments[0] << ": " << parse.error;
    EXPECT_FALSE(parse.help);
    EXPECT_EQ(parse.command->size, c.size) << c.arguments[0];
    EXPECT_EQ(parse.command->seconds, c.seconds) << c.arguments[0];
    EXPECT_EQ(parse.command->input, c.input) << c.arguments[0];
    EXPECT_EQ(parse.command->output, c.output) << c.arguments[0];
  }
}

TEST(ThumbnailCommandTest, HelpInEitherSpellingAnywhereBeforeTheEndOfTheOptions) {
  // The first element spells out its type because the compiler cannot deduce one from nested
  // braces alone. Help wins even where the rest would be refused: most of these rows lack the size
  // or the files.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"-h"}, {"-s", "64", "a", "b", "-h"}, {"--time-limit=3", "--help"}})
    EXPECT_TRUE(ParseThumbnailArguments(arguments).help) << arguments.back();
  // After "--" the same "-h" is the input file.
  EXPECT_FALSE(ParseThumbnailArguments({"-s", "64", "--", "-h", "b"}).help);
}

// Each refusal says what was wrong.
TEST(ThumbnailCommandTest, UnusableCommandLinesAreRefusedWithTheirReason) {
  // The whole message is compared, and it names the option as it was typed, "-s" or "--size". 0
  // and 4097 lie just outside the size range at either end.
  const struct {
    std::vector<std::string> arguments;
    const char* reason;
  } cases[] = {
      {{"a", "b"}, "-s SIZE is needed"},
      {{"-s", "0", "a", "b"}, "bad value for -s: 0 (expected a whole number of pixels from 1 to 4096)"},
      {{"--size=x", "a", "b"}, "bad value for --size: x (expected a whole number of pixels from 1 to 4096)"},
      {{"-s4097", "a", "b"}, "bad value for -s: 4097 (expected a whole number of pixels from 1 to 4096)"},
      {{"--time-limit", "0", "-s", "64", "a", "b"},
       "bad value for --time-limit: 0 (expected whole seconds from 1 to 3600)"},
      {{"-s", "64", "a"}, "INPUT and OUTPUT are needed, and nothing else: 1 file named"},
      {{"-s", "64", "a", "b", "c"}, "INPUT and OUTPUT are needed, and nothing else: 3 files named"},
      {{"-s"}, "-s needs a value"},
      {{"-s", "64", "a", "b", "--time-limit"}, "--time-limit needs a value"},
      {{"-v", "-s", "64", "a", "b"}, "unknown option -v"},
      {{"-s", "64", "--bogus", "a", "b"}, "unknown option --bogus"},
      {{"-s", "64", "-i", "a", "-o", "b"}, "unknown option -i"},
      {{"-s", "64", "http://example.invalid/a.mkv", "b"}, "not a local file: http://example.invalid/a.mkv"},
      {{"-s", "64", "--format", "gif", "a", "b"}, "bad value for --format: gif (expected jpeg, png or webp)"},
      {{"-s", "64", "a", "b", "--format"}, "--format needs a value"},
  };
  for (const auto& c : cases) {
    const ThumbnailParse parse = ParseThumbnailArguments(c.arguments);
    // A refusal gives neither a command nor help, so a caller can tell the three outcomes apart.
    EXPECT_FALSE(parse.command) << c.reason;
    EXPECT_FALSE(parse.help) << c.reason;
    EXPECT_EQ(parse.error, c.reason);
  }
}

TEST(ThumbnailCommandTest, CellsKeepTheFramesShapeAndTwoFitTheSize) {
  // Each cell is fitted into a square of half the size, as two go side by side: 1920x1080 in 128
  // has 64 across and 64 * 1080 / 1920 = 36 down. An odd size is halved downwards, 33 to 16. A
  // very flat frame keeps one row of pixels, and a frame of unknown size takes the full square.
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

TEST(ThumbnailCommandTest, AOneFrameThumbnailKeepsTheFramesShapeWithinTheSize) {
  // Here the frame has the whole size to itself. 320x240 in 255 would be 191.25 high and is cut to
  // 191; 16400x16 in 128 would be an eighth of a pixel high and is raised to 1.
  const struct {
    int32_t width, height, size;
    int32_t frameWidth, frameHeight;
  } cases[] = {
      {1920, 1080, 128, 128, 72}, {1080, 1920, 128, 72, 128}, {320, 240, 255, 255, 191},
      {16400, 16, 128, 128, 1},   {0, 0, 100, 100, 100},
  };
  for (const auto& c : cases) {
    const SizePair frame = ThumbnailFrameSize(c.width, c.height, c.size);
    EXPECT_EQ(frame.first, c.frameWidth) << c.width << "x" << c.height << " in " << c.size;
    EXPECT_EQ(frame.second, c.frameHeight) << c.width << "x" << c.height << " in " << c.size;
  }
}

TEST(ThumbnailCommandTest, BlankFramesAreSkippedUnlessAskedNotTo) {
  // The switch takes no value, so a spelling with "=1" is an unknown option, not another way to
  // turn it on.
  EXPECT_TRUE(ParseThumbnailArguments({"-s", "64", "a", "b"}).command->skipBlank);
  EXPECT_FALSE(ParseThumbnailArguments({"--no-skip-blank", "-s", "64", "a", "b"}).command->skipBlank);
  EXPECT_EQ(ParseThumbnailArguments({"--no-skip-blank=1", "-s", "64", "a", "b"}).error,
            "unknown option --no-skip-blank=1");
}

// Clips of one and two frames fill all four cells (the last ones repeat the
// last frame).
// PNG unless asked otherwise; the format asked for is written whatever
// OUTPUT is called, and carries our mark like every picture of ours.
TEST(ThumbnailJobTest, TheFormatAskedForIsWrittenWhateverTheOutputIsCalled) {
  // The command holds the format as a file extension: "jpeg" in any case of letters becomes
  // ".jpg".
  EXPECT_EQ(ParseThumbnailArguments({"-s", "64", "a", "b"}).command->format, ".png");
  EXPECT_EQ(ParseThumbnailArguments({"--format=webp", "-s", "64", "a", "b"}).command->format, ".webp");
  EXPECT_EQ(ParseThumbnailArguments({"-s", "64", "--format", "JPEG", "a", "b"}).command->format, ".jpg");
  test_support::ScratchFolder work;
  // A WebP file opens with "RIFF" and a four-byte length, so its own name starts only at byte 8.
  const struct {
    const char* format;
    const char* magic;
    size_t magicAt;
  } cases[] = {{".png", "\x89PNG", 0}, {".jpg", "\xff\xd8\xff", 0}, {".webp", "WEBP", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // Named .png for all three formats, so a format chosen by the name would fail for JPEG and
    // WebP. Each pass writes over the picture of the one before.
    const std::string output = (work.path() / "thumbnail.png").string();
    ThumbnailRequest request{std::string(STILLREEL_VIDEO_FIXTURES) + "/short_2.mp4", output, 256};
    request.format = c.format;
    const Status made = MakeThumbnail(request);
    ASSERT_TRUE(made) << MessageText(made.Error());
    const std::string bytes = test_support::ReadWholeFile(output);
    EXPECT_EQ(bytes.substr(c.magicAt, std::string(c.magic).size()), c.magic);
    EXPECT_TRUE(ReadPictureMark(bytes));
    // Decoding the bytes, not the file by name, keeps the misleading extension out of it. Two
    // cells of 128x96 each way make 256x192.
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(bytes)).size(), QSize(256, 192));
  }
}

// The four cells lie at fifths of the clip. With two frames, 0.4 is nearest to frame 0, 0.8 and
// 1.2 to frame 1, and 1.6 has no later frame to go to, so it takes frame 1 again.
TEST(ThumbnailJobTest, ClipsOfOneOrTwoFramesFillAllFourCells) {
  test_support::ScratchFolder work;
  const struct {
    const char* clip;
    int frames[4];
  } cases[] = {{"short_1.mp4", {0, 0, 0, 0}}, {"short_2.mp4", {0, 1, 1, 1}}};  // 0.4, 0.8, 1.2, 1.6 frames
  for (const auto& c : cases) {
    const fs::path output = work.path() / (std::string(c.clip) + ".png");
    const Status made = MakeThumbnail({std::string(STILLREEL_VIDEO_FIXTURES) + "/" + c.clip, output.string(), 256});
    ASSERT_TRUE(made) << c.clip << ": " << MessageText(made.Error());
    const QImage picture(QString::fromStdString(output.string()));
    // The codes below are read at fixed places, which mean nothing in a picture of another size.
    ASSERT_EQ(picture.size(), QSize(256, 192)) << c.clip;
    // Cells run left to right, then down, with no gap between them: k = 3 is read at (128, 96).
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(test_support::ReadFrameCode(picture, k % 2 * 128, k / 2 * 96, 128, 96), c.frames[k])
          << c.clip << " cell " << k;
  }
}

// three_rate.mkv's frames are 100, 33 and 17 ms apart in turn over 9.083 s:
// the cells are the frames nearest a fifth of that apart, not a fifth of its
// 300 frames.
TEST(ThumbnailJobTest, CellsOfFramesNotEvenlySpacedAreEvenlySpacedInTime) {
  // Going by frame count would give frames 60, 120, 180 and 240 instead. The third cell is the
  // closest call: 5449.8 is 16.8 ms past one frame and 17.2 ms short of the next, so a small
  // change in the arithmetic shows there first.
  test_support::ScratchFolder work;
  const fs::path output = work.path() / "three_rate.png";
  const Status made = MakeThumbnail({std::string(STILLREEL_VIDEO_FIXTURES) + "/three_rate.mkv", output.string(), 256});
  ASSERT_TRUE(made) << MessageText(made.Error());
  const QImage picture(QString::fromStdString(output.string()));
  // 1816.6 ms: 1800; 3633.2: 3633; 5449.8: 5433 (not 5467); 7266.4: 7267.
  const int frames[4] = {18, 49, 103, 196};
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(test_support::ReadFrameCode(picture, k % 2 * 128, k / 2 * 96, 128, 96), frames[k]) << "cell " << k;
}

// The built program: the usage asked for on standard output with status 0, a
// refusal on standard error with its reason, status 2.
TEST(ThumbnailCommandTest, TheProgramPrintsItsUsageOrWhatWasWrong) {
  // Output and error streams are both compared in full, so a stray warning on either one fails the
  // test.
  test_support::ProgramCopy copy;
  for (const char* help : {"--help", "-h"}) {
    const test_support::ProgramRun run = copy.Run({"--thumbnail", help});
    EXPECT_EQ(run.status, 0) << help;
    EXPECT_EQ(run.out, ThumbnailUsageText()) << help;
    EXPECT_EQ(run.err, "") << help;
  }
  // The command line is refused before any file matters, so a.mp4 need not exist. The reason comes
  // first, after the program's name, and the usage follows it.
  const test_support::ProgramRun refused = copy.Run({"--thumbnail", "-s", "0", "a.mp4", "b.png"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "stillreel --thumbnail: bad value for -s: 0 (expected a whole number of pixels from 1 to "
                         "4096)\n" + ThumbnailUsageText());
  const test_support::ProgramRun format = copy.Run({"--thumbnail", "-s", "64", "--format=tiff", "a.mp4", "b.png"});
  EXPECT_EQ(format.status, 2);
  EXPECT_EQ(format.err, "stillreel --thumbnail: bad value for --format: tiff (expected jpeg, png or webp)\n" +
                            ThumbnailUsageText());
}

// The thumbnailer stopped until past its limit gives up as soon as it runs
// again, and leaves nothing at its output.
TEST(ThumbnailCommandTest, GivesUpCleanlyPastItsTimeLimit) {
  // The output is the only thing the test points into this folder, so finding it empty at the end
  // also rules out a half-written picture under another name.
  test_support::ScratchFolder scratch;
  const std::string output = (scratch.path() / "out.png").string();
  const std::string clip = std::string(STILLREEL_VIDEO_FIXTURES) + "/h264_bframes.mp4";
  std::vector<std::string> arguments{STILLREEL_PROGRAM, "--thumbnail", "--time-limit", "1", "-s", "128", clip, output};
  // These pointers lead into the strings of arguments, which must stay unchanged until the spawn.
  // The null pointer marks the end of the list.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  // SIGSTOP cannot be caught or ignored. The 1.5 s pause outlasts the limit of 1 s, and a stopped
  // process uses no processor time, so the limit must be measured in elapsed time for this to
  // pass.
  kill(pid, SIGSTOP);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(pid, SIGCONT);
  int status = 0;
  // Without WUNTRACED, waitpid reports only the end of the process, not the stop above.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The thumbnailer must exit by itself; being killed by a signal would fail here. Its status is
  // 1, apart from the 2 of a refused command line.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(fs::is_empty(scratch.path()));
}

}  // namespace
}  // namespace stillreel
