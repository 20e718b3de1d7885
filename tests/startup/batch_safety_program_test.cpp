// What a batch run does where the file system says no: videos it cannot
// reach, names and paths past the system's limits, output folders that other
// runs share or it cannot write, records left by another run, and inputs that
// are not what they seem. The built program, headless.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

#include "support/program_copy.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ProgramCopy;
using test_support::ProgramRun;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

constexpr const char* kNobody = "65534";

std::string Clip(const std::string& name) { return std::string(STILLREEL_VIDEO_FIXTURES) + "/" + name; }

bool Mentions(const ProgramRun& run, const std::string& text) { return run.err.find(text) != std::string::npos; }

// Folders nested below `top` until the path passes 4096 bytes, made step by
// step from the folder before (no call here takes the whole path), with a
// video at the bottom. Returns the deepest folder's path.
std::string DeepTreeWithVideo(const fs::path& top) {
  const std::string step(200, 'd');
  int folder = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  std::string path = top.native();
  while (path.size() <= 4200) {
    EXPECT_EQ(mkdirat(folder, step.c_str(), 0755), 0);
    const int next = openat(folder, step.c_str(), O_RDONLY | O_DIRECTORY);
    close(folder);
    folder = next;
    path += "/" + step;
  }
  const std::string bytes = ReadWholeFile(Clip("h264_25frames.mp4"));
  const int video = openat(folder, "deep.mp4", O_WRONLY | O_CREAT, 0644);
  EXPECT_EQ(write(video, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(video);
  close(folder);
  return path;
}

class BatchSafetyTest : public ::testing::Test {
 protected:
  BatchSafetyTest() {
    program_.InstallRealModule();  // for the single run
    fs::create_directories(library_);
    fs::copy_file(Clip("h264_25frames.mp4"), library_ / "good.mp4");
  }
  ProgramRun Batch(std::vector<std::string> options, const std::vector<std::string>& launcher = {}) const {
    options.insert(options.begin(), "--batch");
    return program_.Start(options, launcher).Finish();
  }

  ProgramCopy program_;
  test_support::ScratchFolder work_;
  fs::path library_ = work_.path() / "library";
};

// A video below a folder the user cannot read, and one whose path passes the
// system's limit, are named with the reason and fail the run.
TEST_F(BatchSafetyTest, VideosTheWalkCannotReachAreNamedAndFailTheRun) {
  const std::string deep = DeepTreeWithVideo(library_);
  ProgramRun run = Batch({"--recursive", "--grid", "2x1", library_.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Mentions(run, deep.substr(0, deep.rfind('/')))) << run.err.substr(0, 300);
  EXPECT_TRUE(Mentions(run, ": the folder could not be looked at: File name too long\n")) << run.err.substr(0, 300);
  EXPECT_TRUE(fs::exists(library_ / "good.jpg"));

  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs to run as another user";
  fs::remove_all(library_ / std::string(200, 'd'));
  fs::remove(library_ / "good.jpg");
  fs::create_directory(library_ / "locked");
  fs::copy_file(Clip("h264_25frames.mp4"), library_ / "locked" / "hidden.mp4");
  chmod((library_ / "locked").c_str(), 0700);
  for (const fs::path& open : {program_.folder(), program_.folder() / "bin", work_.path(), library_})
    chmod(open.c_str(), 0777);
  run = Batch({"--recursive", "--grid", "2x1", library_.string()},
              {"/usr/bin/setpriv", "--reuid", kNobody, "--regid", kNobody, "--clear-groups"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Mentions(run, (library_ / "locked").string() + ": the folder could not be read: Permission denied\n")) << run.err;
  EXPECT_TRUE(Mentions(run, "2 files: 1 saved, 0 skipped, 1 failed")) << run.err;
}

// No call of the file system throws past its caller: each failure is that
// video's line, the others are made, and the run ends with its summary.
TEST_F(BatchSafetyTest, FileSystemRefusalsAreFailureLinesNotAnAbort) {
  // The video's name fits, its picture's (".jpg" for ".ts") is one byte too long.
  const fs::path longName = library_ / (std::string(252, 'n') + ".ts");
  fs::copy_file(Clip("h264_25frames.mp4"), longName);
  ProgramRun run = Batch({"--skip-existing", "--grid", "2x1", library_.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Mentions(run, longName.string() + ": ")) << run.err;
  EXPECT_TRUE(Mentions(run, "File name too long")) << run.err;
  EXPECT_TRUE(fs::exists(library_ / "good.jpg"));
  fs::remove(longName);

  std::string outputFolder = (work_.path() / "out").string();
  while (outputFolder.size() < 4100) outputFolder += "/" + std::string(100, 'o');
  run = Batch({"--grid", "2x1", "--output-dir", outputFolder, library_.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Mentions(run, (library_ / "good.mp4").string() + ": ")) << run.err;
  EXPECT_TRUE(Mentions(run, "1 file")) << run.err;
}

// Output folders are never removed: another shard or run may be writing
// into one that looks empty.
TEST_F(BatchSafetyTest, OutputFoldersStayForOtherRunsEvenWhenEmpty) {
  fs::create_directory(library_ / "d");
  WriteWholeFile(library_ / "d" / "broken.mp4", ReadWholeFile(Clip("h264_bframes.mp4")).substr(0, 2000));
  const fs::path out = work_.path() / "out";
  for (const char* shard : {"0/2", "1/2"}) {
    SCOPED_TRACE(shard);
    Batch({"--recursive", "--shard", shard, "--grid", "2x1", "--output-dir", out.string(), library_.string()});
    EXPECT_TRUE(fs::is_directory(out / "d")) << "a failed video's folder was removed";
  }
  EXPECT_TRUE(fs::exists(out / "good.jpg"));
}

QJsonObject Json(const std::string& text) {
  return QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size()))).object();
}

// --skip-existing --json keeps a picture whose record beside it belongs to it
// and makes again one whose record is another run's.
TEST_F(BatchSafetyTest, SkipExistingRemakesAPictureWhoseRecordIsAnotherRuns) {
  const fs::path picture = library_ / "good.jpg", record = library_ / "good.jpg.json";
  ASSERT_EQ(Batch({"--json", "--grid", "3x3", library_.string()}).status, 0);
  const std::string ownRecord = ReadWholeFile(record);
  ASSERT_EQ(Batch({"--json", "--skip-existing", "--grid", "4x4", library_.string()}).status, 0);
  EXPECT_EQ(ReadWholeFile(record), ownRecord) << "a matching pair is kept";

  // Another run's picture came in over ours, and its record did not.
  ASSERT_EQ(program_.Run({"/i", (library_ / "good.mp4").string(), "/m", "2x2"}).status, 0);
  const ProgramRun run = Batch({"--json", "--skip-existing", "--grid", "4x4", library_.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Mentions(run, "1 saved, 0 skipped")) << run.err;
  const QJsonObject remade = Json(ReadWholeFile(record));
  EXPECT_EQ(remade["grid"].toObject()["columns"].toInt(), 4);
  EXPECT_EQ(remade["picture"].toObject()["size_bytes"].toInteger(), static_cast<qint64>(fs::file_size(picture)));
}

bool CanRunAsAnotherUser() { return geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0; }

// Each refusal names its true cause, at once.
TEST_F(BatchSafetyTest, RefusalsSayTheirCauseAtOnce) {
  // A FIFO given as the record would wait for a writer forever.
  const fs::path fifo = work_.path() / "sheet.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ProgramRun run = program_.Start({"--batch", "--frames-from", fifo.string(), library_.string()}).Finish(20);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_TRUE(Mentions(run, fifo.string() + ": not a regular file")) << run.err;

  // Some other text saved as a frame-server script.
  const fs::path notes = work_.path() / "notes.avs";
  WriteWholeFile(notes, "shopping: milk, bread\n");
  run = program_.Run({"/i", notes.string(), "/o", (work_.path() / "notes.jpg").string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Mentions(run, "Unable to open file:")) << run.err;
  EXPECT_TRUE(Mentions(run, "not a frame-server script that can be read")) << run.err;

  fs::create_directory(library_ / "sub");
  fs::copy_file(Clip("h264_25frames.mp4"), library_ / "sub" / "inner.mp4");
  // An output folder that cannot be: one line before any video, not one per video.
  const fs::path underFile = work_.path() / "notes.avs" / "out";
  run = Batch({"--recursive", "--grid", "2x1", "--output-dir", underFile.string(), library_.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, underFile.string() + ": the output folder cannot be written: Not a directory\n");
  EXPECT_EQ(run.out, "");
  // A file where a folder below it must go: that video's own line.
  const fs::path blocked = work_.path() / "blocked";
  fs::create_directory(blocked);
  WriteWholeFile(blocked / "sub", "");
  run = Batch({"--recursive", "--grid", "2x1", "--output-dir", blocked.string(), library_.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Mentions(run, (library_ / "sub" / "inner.mp4").string() + ": the folder " + (blocked / "sub").string() +
                                " could not be made: "))
      << run.err;
  EXPECT_TRUE(fs::exists(blocked / "good.jpg"));

  if (!CanRunAsAnotherUser()) GTEST_SKIP() << "needs to run as another user";
  // An output folder the user cannot write, and one below it that is not there yet.
  const fs::path out = work_.path() / "out";
  fs::create_directory(out);
  chmod(out.c_str(), 0755);
  for (const fs::path& open : {program_.folder(), program_.folder() / "bin", work_.path(), library_})
    chmod(open.c_str(), 0777);
  for (const fs::path& folder : {out, out / "new" / "deeper"}) {
    run = Batch({"--recursive", "--grid", "2x1", "--output-dir", folder.string(), library_.string()},
                {"/usr/bin/setpriv", "--reuid", kNobody, "--regid", kNobody, "--clear-groups"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, folder.string() + ": the output folder cannot be written: Permission denied\n");
    EXPECT_FALSE(fs::exists(library_ / "good.jpg"));
    EXPECT_TRUE(fs::is_empty(out));
  }
}

}  // namespace
}  // namespace stillreel
