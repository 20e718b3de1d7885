// Our own pictures, end to end: every way the program writes a picture marks
// it and puts its record inside when one is made; the record beside it names
// the picture; every way checks its output path before anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

#include "picture/picture_mark.h"
#include "support/program_copy.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ProgramCopy;
using test_support::ProgramRun;
using test_support::ReadWholeFile;

// Runs the built program from a private copy on a short clip and judges it by exit status, error
// text and the files it leaves. The fixture gives each test its own program copy and scratch
// folder, so settings and pictures don't carry over between tests. The tests then read the written
// pictures back through the mark reader, compare the embedded record with the JSON file beside the
// picture, or aim the output at paths that must be refused.
std::string Clip(const std::string& name) { return std::string(STILLREEL_VIDEO_FIXTURES) + "/" + name; }

// Text that doesn't parse, or isn't an object, comes back as an empty object rather than an error,
// so callers must check for emptiness themselves.
QJsonObject Json(const std::string& text) {
  return QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size()))).object();
}

class OwnPicturesTest : public ::testing::Test {
 protected:
  OwnPicturesTest() {
    program_.InstallRealModule();
    video_ = work_.path() / "clip.mp4";
    // A copy, because batch output lands beside the video and one test aims the output at the
    // video itself.
    fs::copy_file(Clip("h264_25frames.mp4"), video_);
  }
  ProgramRun Thumbnail(const fs::path& input, const fs::path& output) const {
    return program_.Run({"--thumbnail", "-s", "128", input.string(), output.string()});
  }

  ProgramCopy program_;
  test_support::ScratchFolder work_;
  fs::path video_;
};

TEST_F(OwnPicturesTest, EveryWayOfWritingAPictureMarksIt) {
  const fs::path single = work_.path() / "single.jpg", thumbnail = work_.path() / "thumb.png";
  ASSERT_EQ(program_.Run({"/i", video_.string(), "/m", "2x1", "/o", single.string()}).status, 0);
  // No output path is given, so the picture takes the video's name: clip.mp4 gives clip.jpg, which
  // the loop below reads.
  ASSERT_EQ(program_.Run({"--batch", "--grid", "2x2", video_.string()}).status, 0);
  ASSERT_EQ(Thumbnail(video_, thumbnail).status, 0);
  for (const fs::path& picture : {single, work_.path() / "clip.jpg", thumbnail}) {
    const auto mark = ReadPictureMarkOfFile(picture.string());
    ASSERT_TRUE(mark) << picture << " carries no mark";
    EXPECT_EQ(mark->program, "Stillreel");
    EXPECT_EQ(mark->version, kPictureMarkVersion);
    EXPECT_EQ(mark->record, "") << "no record was asked for";
  }
}

// The record inside is the record beside, less the picture's identity, which
// matches the picture's bytes.
TEST_F(OwnPicturesTest, TheRecordTravelsInsideAndTheOneBesideNamesThePicture) {
  // Both rounds write the same clip.jpg, and the settings file from the first is still there in
  // the second.
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "single");
    const fs::path picture = work_.path() / "clip.jpg";
    if (batch) {
      ASSERT_EQ(program_.Run({"--batch", "--json", "--grid", "3x2", video_.string()}).status, 0);
    } else {
      program_.WriteSettings("[Setting]\nRecord=1\n");
      ASSERT_EQ(program_.Run({"/i", video_.string(), "/m", "2x2"}).status, 0);
    }
    const std::string bytes = ReadWholeFile(picture);
    const auto mark = ReadPictureMark(bytes);
    ASSERT_TRUE(mark);
    QJsonObject inside = Json(mark->record), beside = Json(ReadWholeFile(picture.string() + ".json"));
    // Two empty objects would compare equal below, so a failed parse has to stop here.
    ASSERT_FALSE(inside.isEmpty());
    EXPECT_FALSE(inside.contains("picture"));
    // take() also removes the entry, leaving the rest to be compared whole. The embedded record
    // can't hold this hash, since storing it would change the bytes hashed.
    const QJsonObject named = beside.take("picture").toObject();
    EXPECT_EQ(inside, beside);
    // The differing column counts, 2 then 3, show that the batch round replaced the first picture.
    EXPECT_EQ(inside["grid"].toObject()["columns"].toInt(), batch ? 3 : 2);
    const PictureIdentity identity = IdentityOfPicture(bytes);
    EXPECT_EQ(named["size_bytes"].toInteger(), identity.bytes);
    EXPECT_EQ(named["sha256"].toString().toStdString(), identity.sha256);
  }
}

TEST_F(OwnPicturesTest, TheThumbnailerNeverReplacesTheVideoOrWhatIsNoPlainFile) {
  const std::string original = ReadWholeFile(video_);
  const fs::path link = work_.path() / "link.png", hard = work_.path() / "hard.png";
  fs::create_symlink(video_, link);
  fs::create_hard_link(video_, hard);
  const fs::path fifo = work_.path() / "fifo.png", device = work_.path() / "nulldev";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Creating a device node usually needs privileges, so that case is skipped when it fails.
  const bool haveDevice = mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  for (const fs::path& output : {video_, link, hard, fifo, device}) {
    if (output == device && !haveDevice) continue;
    SCOPED_TRACE(output);
    const ProgramRun run = Thumbnail(video_, output);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(output.string()), std::string::npos) << run.err;
  }
  // Compared inside EXPECT_TRUE so that a failure doesn't print the video's bytes. This also
  // catches writes made through either link.
  EXPECT_TRUE(ReadWholeFile(video_) == original) << "the video changed";
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_fifo(fifo));
  if (haveDevice) {
    EXPECT_TRUE(fs::is_character_file(device));
  }
}

}  // namespace
}  // namespace stillreel
