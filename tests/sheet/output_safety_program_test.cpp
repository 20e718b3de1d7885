// The output path, the frame-server script and file names, end to end: the
// built program in private copies, on the generated clips (whose frames carry
// their index as a block code, read back from the saved picture) and on a
// stand-in frame-server module that fails or dawdles on request.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "picture/picture_mark.h"
#include "support/frame_code.h"
#include "support/program_copy.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ProgramCopy;
using test_support::ProgramRun;
using test_support::ReadWholeFile;
using test_support::RunningProgram;
using test_support::WriteWholeFile;

// Yesterday's good sheet: a picture of ours (it carries the mark), so that a
// run without /o may replace it.
std::string OldPictureBytes() {
  QImage grey(4, 4, QImage::Format_RGB32);
  grey.fill(Qt::gray);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  grey.save(&buffer, "JPEG");
  return WithPictureMark(jpeg.toStdString(), MarkedFormat::Jpeg, "").value_or("");
}
const std::string kOldPicture = OldPictureBytes();
constexpr const char* kSaveFailure = "错误: 在保存图片的过程中发生错误:";
constexpr uid_t kOtherUser = 65534;
constexpr uid_t kFolderOwner = 65533;

std::string Clip(const std::string& name) { return std::string(STILLREEL_VIDEO_FIXTURES) + "/" + name; }

// Decoded from the bytes: a file name need not be text.
QImage LoadPicture(const fs::path& path) {
  const std::string bytes = ReadWholeFile(path);
  return QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// The codes of a 3x1 sheet of 160x120 cells.
std::vector<int> RowCodes(const fs::path& sheet) {
  const QImage image = LoadPicture(sheet);
  if (image.size() != QSize(500, 220)) return {};
  std::vector<int> codes;
  for (int column = 0; column < 3; ++column)
    codes.push_back(test_support::ReadFrameCode(image, 5 + column * 165, 95, 160, 120));
  return codes;
}

const std::vector<int> kBframesRow{50, 100, 150};  // h264_bframes.mp4: 200 frames, d = 4
const std::vector<int> kShortRow{6, 12, 19};       // h264_25frames.mp4: 25 frames

// Every name in the folder, hidden ones too.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The runtime folder holds the single-instance lock and nothing of a finished run.
void ExpectNoRunLeftIn(const fs::path& runtime) {
  for (const std::string& name : Entries(runtime))
    EXPECT_EQ(fs::path(name).extension(), ".lock") << "left in the runtime folder: " << name;
}

class OutputSafetyTest : public ::testing::Test {
 protected:
  fs::path CopyClip(const std::string& clip, const std::string& as) const {
    const fs::path input = work_.path() / as;
    fs::copy_file(Clip(clip), input);
    return input;
  }
  // An old picture at the output path, for a job that must not change it.
  fs::path OldPictureAt(const fs::path& output) const {
    WriteWholeFile(output, kOldPicture);
    return output;
  }
  void ExpectUntouched(const fs::path& output, const fs::path& input) const {
    EXPECT_TRUE(ReadWholeFile(output) == kOldPicture) << "the old picture changed";
    EXPECT_EQ(Entries(output.parent_path()), (std::set<std::string>{input.filename(), output.filename()}))
        << "nothing is left beside the output";
  }

  test_support::ScratchFolder work_;
};

class StandInModuleTest : public OutputSafetyTest {
 protected:
  StandInModuleTest() { program_.InstallModuleFrom(STILLREEL_STAND_IN_MODULE); }
  // A "video" the stand-in reads its behaviour from, reached through the program's own script.
  fs::path StandInVideo(const std::string& settings) const {
    const fs::path input = work_.path() / "clip.mkv";
    WriteWholeFile(input, settings);
    return input;
  }

  ProgramCopy program_;
};

TEST_F(StandInModuleTest, AFrameThatFailsMidGridLeavesTheOldPicture) {
  const fs::path input = StandInVideo("fail_at 5\n");
  const fs::path output = OldPictureAt(work_.path() / "clip.jpg");
  const ProgramRun run = program_.Run({"/i", input.string(), "/m", "3x3"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("There was an error writing the AVI to the screen."), std::string::npos) << run.err;
  ExpectUntouched(output, input);
  ExpectNoRunLeftIn(program_.runtimeFolder());
}

TEST_F(StandInModuleTest, AStopSignalMidGridEndsCleanlyWith128PlusItsNumber) {
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    const fs::path marker = work_.path() / ".." / (work_.path().filename().string() + "-fetched");
    fs::remove(marker);
    const fs::path input = StandInVideo("delay_ms 300\nmarker " + marker.string() + "\n");
    const fs::path output = OldPictureAt(work_.path() / "clip.jpg");
    RunningProgram running = program_.Start({"/i", input.string(), "/m", "3x3"});
    for (int wait = 0; wait < 2000 && !fs::exists(marker); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(marker)) << "the grid never reached its second frame";
    running.Signal(number);
    const ProgramRun run = running.Finish(30);
    fs::remove(marker);
    EXPECT_EQ(run.status, 128 + number) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectUntouched(output, input);
    ExpectNoRunLeftIn(program_.runtimeFolder());
  }
}

// The job's thread, stuck in a fetch, never asks whether to stop; a second
// stop signal still ends the program (with its own number: the two may be
// read in either order) and takes the run's folder along.
TEST_F(StandInModuleTest, ASecondStopSignalEndsTheProgramWhileAFetchNeverReturns) {
  const fs::path marker = work_.path() / ".." / (work_.path().filename().string() + "-fetched");
  fs::remove(marker);
  const fs::path input = StandInVideo("hang_at 3\nmarker " + marker.string() + "\n");
  const fs::path output = OldPictureAt(work_.path() / "clip.jpg");
  RunningProgram running = program_.Start({"/i", input.string(), "/m", "3x3"});
  for (int wait = 0; wait < 2000 && !fs::exists(marker); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(fs::exists(marker)) << "the grid never reached its second frame";
  running.Signal(SIGTERM);
  running.Signal(SIGINT);
  const ProgramRun run = running.Finish(30);
  fs::remove(marker);
  EXPECT_TRUE(run.status == 128 + SIGTERM || run.status == 128 + SIGINT) << run.status << " " << run.err;
  ExpectUntouched(output, input);
  ExpectNoRunLeftIn(program_.runtimeFolder());
}

class RealModuleTest : public OutputSafetyTest {
 protected:
  RealModuleTest() { program_.InstallRealModule(); }
  ProgramCopy program_;
};

TEST_F(RealModuleTest, AFileSizeLimitMakesTheSaveFailAndLeavesTheOldPicture) {
  const fs::path input = CopyClip("h264_bframes.mp4", "clip.mp4");
  const fs::path output = OldPictureAt(work_.path() / "clip.jpg");
  // 16 blocks (8 or 16 KiB, as the shell counts them): the script fits, the sheet does not.
  const std::vector<std::string> limited{"/bin/sh", "-c", "ulimit -f 16 && exec \"$0\" \"$@\""};
  const ProgramRun run = program_.Start({"/i", input.string(), "/m", "3x3"}, limited).Finish();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(kSaveFailure), std::string::npos) << run.err;
  ExpectUntouched(output, input);
  ExpectNoRunLeftIn(program_.runtimeFolder());
}

// A small file system of its own, mounted for the test where the test may mount one.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const fs::path& at) : at_(at) {
    fs::create_directory(at_);
    mounted_ = mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) umount(at_.c_str());
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

TEST_F(RealModuleTest, AFullFileSystemMakesTheSaveFailAndLeavesTheOldPicture) {
  const fs::path input = CopyClip("h264_bframes.mp4", "clip.mp4");
  const SmallFileSystem small(work_.path() / "small");
  if (!small.mounted()) GTEST_SKIP() << "no file system can be mounted here";
  const fs::path output = OldPictureAt(work_.path() / "small" / "clip.jpg");
  const ProgramRun run = program_.Run({"/i", input.string(), "/m", "4x4", "/s", "320x240", "/o", output.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(kSaveFailure), std::string::npos) << run.err;
  EXPECT_TRUE(ReadWholeFile(output) == kOldPicture) << "the old picture changed";
  EXPECT_EQ(Entries(output.parent_path()), std::set<std::string>{"clip.jpg"}) << "nothing is left beside the output";
}

TEST_F(RealModuleTest, ALinkAtTheOutputIsReplacedAndItsTargetKept) {
  const fs::path input = CopyClip("h264_bframes.mp4", "clip.mp4");
  const fs::path target = OldPictureAt(work_.path() / "elsewhere.jpg");
  const fs::path link = work_.path() / "clip.jpg";
  fs::create_symlink(target, link);
  const ProgramRun run = program_.Run({"/i", input.string(), "/m", "3x1", "/s", "160x120"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(RowCodes(link), kBframesRow);
  EXPECT_TRUE(ReadWholeFile(target) == kOldPicture) << "the link's target changed";
}

TEST_F(RealModuleTest, AnotherUsersLinkInAStickyFolderIsNotReplaced) {
  const fs::path input = CopyClip("h264_bframes.mp4", "clip.mp4");
  const fs::path target = OldPictureAt(work_.path() / "elsewhere.jpg");
  const fs::path shared = work_.path() / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
  const fs::path link = shared / "planted.jpg";
  fs::create_symlink(target, link);
  ASSERT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0);

  const ProgramRun run = program_.Run({"/i", input.string(), "/m", "3x1", "/o", link.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(kSaveFailure), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(ReadWholeFile(target) == kOldPicture) << "the link's target changed";
  EXPECT_EQ(Entries(shared), std::set<std::string>{"planted.jpg"});
}

TEST_F(RealModuleTest, NamesThatAreNotTextKeepTheirBytesAndStayApart) {
  const fs::path first = CopyClip("h264_bframes.mp4", "\xff\xfe.mp4");
  const fs::path second = CopyClip("h264_25frames.mp4", "\xfe\xff.mp4");
  for (const fs::path& input : {first, second}) {
    const ProgramRun run = program_.Run({"/i", input.string(), "/m", "3x1", "/s", "160x120"});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  EXPECT_EQ(RowCodes(work_.path() / "\xff\xfe.jpg"), kBframesRow);
  EXPECT_EQ(RowCodes(work_.path() / "\xfe\xff.jpg"), kShortRow);
  EXPECT_EQ(Entries(work_.path()).size(), 4u);
}

TEST_F(RealModuleTest, AStaleScriptInTheRuntimeFolderIsNeverRead) {
  const fs::path other = CopyClip("h264_25frames.mp4", "other.mp4");
  const fs::path input = CopyClip("h264_bframes.mp4", "clip.mp4");
  const std::string staleText = "SetMemoryMax(32)\r\nDirectshowSource(\"" + other.string() + "\")\r\nreturn last\r\n\r\n";
  const fs::path stale = program_.runtimeFolder() / "VB263.avs";
  const fs::path linked = work_.path() / "stale.avs";
  WriteWholeFile(linked, staleText);
  for (const bool asLink : {false, true}) {
    SCOPED_TRACE(asLink ? "a link to a stale script" : "a stale script");
    fs::remove(stale);
    if (asLink) fs::create_symlink(linked, stale);
    else WriteWholeFile(stale, staleText);
    const ProgramRun run = program_.Run({"/i", input.string(), "/m", "3x1", "/s", "160x120"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(RowCodes(work_.path() / "clip.jpg"), kBframesRow);
  }
  EXPECT_EQ(ReadWholeFile(linked), staleText);
}

TEST_F(RealModuleTest, WithoutAPrivateFolderTheJobEndsWithTheReason) {
  const fs::path input = CopyClip("h264_bframes.mp4", "clip.mp4");
  const fs::path open = work_.MakeFolder("open-runtime", 0755);
  program_.UseRuntimeFolder(open);
  // The fallback under TMPDIR is taken by a plain file.
  WriteWholeFile(program_.folder() / "tmp" / ("stillreel-" + std::to_string(geteuid())), "");
  const ProgramRun run = program_.Run({"/i", input.string(), "/m", "3x1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Error: No private folder for the frame-server script: "), std::string::npos) << run.err;
  EXPECT_TRUE(Entries(open).empty());
  EXPECT_FALSE(fs::exists(work_.path() / "clip.jpg"));
}

// Two copies of the program in different folders share the user's runtime
// folder; each run must read its own script and no other.
TEST(TwoCopiesSideBySideTest, EachSheetShowsItsOwnVideoTwentyTimesOver) {
  test_support::ScratchFolder work;
  ProgramCopy first, second;
  first.InstallRealModule();
  second.InstallRealModule();
  second.UseRuntimeFolder(first.runtimeFolder());
  const fs::path long_clip = work.path() / "long.mp4", short_clip = work.path() / "short.mp4";
  fs::copy_file(Clip("h264_bframes.mp4"), long_clip);
  fs::copy_file(Clip("h264_25frames.mp4"), short_clip);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    RunningProgram a = first.Start({"/i", long_clip.string(), "/m", "3x1", "/s", "160x120"});
    RunningProgram b = second.Start({"/i", short_clip.string(), "/m", "3x1", "/s", "160x120"});
    const ProgramRun runA = a.Finish(), runB = b.Finish();
    ASSERT_EQ(runA.status, 0) << runA.err;
    ASSERT_EQ(runB.status, 0) << runB.err;
    EXPECT_EQ(RowCodes(work.path() / "long.jpg"), kBframesRow);
    EXPECT_EQ(RowCodes(work.path() / "short.jpg"), kShortRow);
  }
  ExpectNoRunLeftIn(first.runtimeFolder());
}

}  // namespace
}  // namespace stillreel
