/*
 * Saves small generated pictures through SavePictureToFile, then checks the bytes left on disk and
 * the message a failure brings up. Nearly all tests go through Save, which passes a failure's
 * error to ShowError, where the fixture's recorder catches it; Decode then reads a written file
 * back by its content, and Difference compares its pixels with the source. Several tests also
 * change state of the whole process, such as the effective user, the file size limit, a signal
 * handler or the message service, and set it back afterwards so that later tests start from the
 * same ground.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCursor>
#include <QDir>
#include <QImageReader>

#include "picture/picture_io.h"
#include "picture_test_support.h"

namespace stillreel {
namespace {

using test_support::EnsureGuiApplication;
using test_support::Exists;
using test_support::FileBytes;
using test_support::MessageRecorder;
using test_support::QtPath;
using test_support::ScratchFolder;

constexpr const char* kBoxTitle = "错误";
// Says that an error occurred while the picture was being saved. The tests expect 错误号, the error
// number, and 错误描述, its description, on the lines that follow.
constexpr const char* kBoxHeading = "在保存图片的过程中发生错误:\r\n\r\n";

// Red grows from left to right and green from top to bottom, while blue stays between 77 and 84.
// Smooth content like this suits the lossy encoders, so their mean error stays small.
PictureObject Gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 77 + ((x ^ y) & 0x07)));
  return PictureObject(image);
}

// Pixels no encoder can squeeze: a PNG of them is about as large as the raw bytes.
PictureObject Noise(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  // A fixed seed gives the same noise on each run, so the size of the PNG does not vary between
  // runs.
  uint32_t state = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The unsigned arithmetic wraps at 32 bits, which is the generator's modulus and well
      // defined.
      state = state * 1664525u + 1013904223u;
      // The lowest bits of such a generator repeat after a few steps (the last one merely
      // alternates), so the shift drops them and leaves 24 bits for red, green and blue.
      image.setPixel(x, y, state >> 8);
    }
  return PictureObject(image);
}

// Whether the saver said it saved; a failure is shown as the job shows it.
bool Save(const PictureObject& picture, const std::string& path, const std::string& format, uint8_t quality = 85) {
  const Status saved = SavePictureToFile(picture, path, format, quality);
  // Shows one message for a failure and none for a success, so the tests can count failures by the
  // size of messages_.shown.
  if (!saved) ShowError(saved.Error());
  return static_cast<bool>(saved);
}

// "jpeg", "png", ... as decided from the bytes, and the decoded image.
std::pair<QByteArray, QImage> Decode(const std::string& path) {
  QImageReader reader(QtPath(path));
  // Makes the reader go by the bytes and not by the file's extension; a bitmap named .jpg would be
  // reported as bmp.
  reader.setDecideFormatFromContent(true);
  const QByteArray format = reader.format();
  // A failed read gives a null image, which stays null when converted, so the callers' size checks
  // catch it. Format_RGB32 matches the generated pictures, so pixels compare like with like.
  return {format, reader.read().convertToFormat(QImage::Format_RGB32)};
}

struct ChannelDifference {
  int largest = 0;
  double mean = 0;
};

// Walks the size of a and reads b at the same places, so both must be equally large; the caller
// asserts the size first.
ChannelDifference Difference(const QImage& a, const QImage& b) {
  ChannelDifference difference;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int channel : {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) {
        difference.largest = std::max(difference.largest, channel);
        sum += channel;
      }
    }
  // Three channels a pixel: for 97 x 61 pixels the sum is divided by 17751. Starting with 3.0
  // keeps the product in floating point.
  difference.mean = sum / (3.0 * a.width() * a.height());
  return difference;
}

// GoogleTest builds a new fixture for each test, so each starts with its own scratch folder and an
// empty list of messages, while the GUI application is set up once for the suite.
class PictureSaveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureGuiApplication(); }

  ScratchFolder folder_;
  MessageRecorder messages_;
};

TEST_F(PictureSaveTest, EachFormatOfTheTableWritesThatFormat) {
  // Neither 97 nor 61 is a multiple of 8, so the block-based encoders have partial blocks at the
  // edges and must still give back the exact size.
  const PictureObject picture = Gradient(97, 61);
  const std::pair<const char*, const char*> table[] = {
      {".jpg", "jpeg"}, {".png", "png"}, {".webp", "webp"}};
  for (auto [format, decodedAs] : table) {
    SCOPED_TRACE(format);
    const std::string path = folder_.PathOf(std::string("picture") + format);
    EXPECT_TRUE(Save(picture, path, format)) << format;
    const auto [kind, image] = Decode(path);
    EXPECT_EQ(kind, decodedAs);
    ASSERT_EQ(image.size(), QSize(97, 61));
    const ChannelDifference difference = Difference(image, picture.Image());
    // PNG must return each pixel unchanged; JPEG and WebP at quality 85 only have to stay close on
    // average.
    const bool lossy = std::string(format) != ".png";
    if (lossy) {
      EXPECT_LT(difference.mean, 12.0);
    } else {
      EXPECT_EQ(difference.largest, 0);
    }
  }
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(PictureSaveTest, QualityReachesTheLossyEncoders) {
  const PictureObject picture = Gradient(200, 150);
  for (const std::string format : {".jpg", ".webp"}) {
    SCOPED_TRACE(format);
    // Returns the whole file's bytes, not a number, so the same lambda serves the size comparison
    // and the exact one below. The quality is part of the name, which keeps the files apart.
    auto size = [&](uint8_t quality) {
      const std::string path = folder_.PathOf("q" + std::to_string(quality) + format);
      Save(picture, path, format, quality);
      return FileBytes(path);
    };
    EXPECT_GT(size(85).size(), size(30).size() * 3 / 2);
    // Called only to write the q0 file that the next line decodes.
    size(0);
    EXPECT_EQ(Decode(folder_.PathOf("q0" + format)).second.size(), QSize(200, 150));  // quality 0 still decodes
    EXPECT_EQ(size(255), size(100));  // above 100 is saved at 100
  }
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(PictureSaveTest, AFormatOutsideTheTableShowsTheBoxAndWritesNothing) {
  const std::string path = folder_.PathOf("picture.jpg");
  // The path ends in .jpg, yet the save fails: the format argument decides, and its case counts.
  EXPECT_FALSE(Save(Gradient(20, 20), path, ".JPG"));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].title, kBoxTitle);
  EXPECT_EQ(messages_.shown[0].icon, MessageIcon::Information);
  EXPECT_EQ(messages_.shown[0].text, std::string(kBoxHeading) +
                                            "错误号:  5\r\n"
                                            "错误描述:  The picture format \".JPG\" is not known.");
  EXPECT_FALSE(Exists(path));

  // Near misses of the table: a missing dot, other case, a stray space, the longer spelling of an
  // extension, and nothing at all. The match has to be exact.
  for (const char* format : {"jpg", ".jpeg", ".Png", ".gif", ".tiff", ".bmp", " .png", ".jpg ", "", "webp", ".WEBP"}) {
    SCOPED_TRACE(format);
    // Emptied on each round so that the count of one below belongs to this format alone.
    messages_.shown.clear();
    Save(Gradient(20, 20), path, format);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_NE(messages_.shown[0].text.find("错误号:  5\r\n"), std::string::npos);
    EXPECT_FALSE(Exists(path));
  }
  EXPECT_TRUE(QDir(QtPath(folder_.path().string())).isEmpty());
}

TEST_F(PictureSaveTest, NoPictureAndAMissingFolderShowTheBox) {
  EXPECT_FALSE(Save(PictureObject(), folder_.PathOf("empty.jpg"), ".jpg"));
  const std::string unwritable = folder_.PathOf("no such folder/picture.jpg");
  EXPECT_FALSE(Save(Gradient(20, 20), unwritable, ".jpg"));
  ASSERT_EQ(messages_.shown.size(), 2u);
  EXPECT_EQ(messages_.shown[0].text,
            std::string(kBoxHeading) + "错误号:  91\r\n错误描述:  There is no picture to save.");
  // Only the beginning is compared; the reason after the last colon is left open.
  const std::string expectedStart =
      std::string(kBoxHeading) + "错误号:  75\r\n错误描述:  The file " + unwritable + " could not be written: ";
  EXPECT_EQ(messages_.shown[1].text.substr(0, expectedStart.size()), expectedStart);
  EXPECT_EQ(messages_.shown[1].title, kBoxTitle);
  // The missing folder must not have been created on the way either, since a subfolder would also
  // make this fail.
  EXPECT_TRUE(QDir(QtPath(folder_.path().string())).isEmpty());
}

// Run as root, the save is made under an ordinary user's identity, which a
// folder of mode 0555 refuses.
TEST_F(PictureSaveTest, AFolderTheUserMayNotWriteIsNamedOnALineOfItsOwn) {
  const std::string folder = folder_.PathOf("nur lesen");
  ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
  const std::string path = folder + "/picture.jpg";
  // Root passes the folder's permission check whatever its mode, so as root the save would succeed
  // and the test would show nothing.
  const bool asRoot = geteuid() == 0;
  if (asRoot) {
    ASSERT_EQ(seteuid(65534), 0);
  }
  const bool saved = Save(Gradient(20, 20), path, ".jpg");
  // The real user is still root, which is what allows the switch back. It comes before the checks
  // on the result, so a failed one cannot leave the later tests running as the other user.
  if (asRoot) {
    ASSERT_EQ(seteuid(0), 0);
  }
  EXPECT_FALSE(saved);
  ASSERT_EQ(messages_.shown.size(), 1u);
  const std::string& text = messages_.shown[0].text;
  const std::string expectedStart =
      std::string(kBoxHeading) + "错误号:  75\r\n错误描述:  The file " + path + " could not be written: ";
  EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
  const std::string hint = "\r\nThe folder " + folder +
                           " cannot be written; choose a video in a folder you can write to, or give /o.";
  // Without this guard a shorter text would make the subtraction below wrap around and substr
  // throw.
  ASSERT_GE(text.size(), hint.size());
  EXPECT_EQ(text.substr(text.size() - hint.size()), hint) << text;
  EXPECT_EQ(messages_.shown[0].title, kBoxTitle);
}

// WebP holds at most 16383 pixels a side: a wider sheet fails the save with
// that reason and leaves the file there as it was.
TEST_F(PictureSaveTest, APictureWiderThanWebpAllowsIsNotSavedAsWebp) {
  const std::string path = folder_.PathOf("wide.webp");
  test_support::WriteWholeFile(path, "before");
  // One pixel past the limit; the save further down uses exactly 16383 and must succeed. A height
  // of 8 keeps both pictures small.
  EXPECT_FALSE(Save(Gradient(16384, 8), path, ".webp"));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_NE(messages_.shown[0].text.find("错误号:  75\r\n"), std::string::npos);
  EXPECT_NE(messages_.shown[0].text.find("larger than WebP allows (16383 pixels a side)"), std::string::npos)
      << messages_.shown[0].text;
  EXPECT_EQ(FileBytes(path), "before");
  EXPECT_TRUE(Save(Gradient(16383, 8), path, ".webp"));
  EXPECT_EQ(Decode(path).second.size(), QSize(16383, 8));
}

TEST_F(PictureSaveTest, SavingOverTheBitmapAPictureCameFromReplacesIt) {
  const std::string path = folder_.PathOf("帧 ü.jpg");
  // The file is named .jpg but holds a bitmap, so the later check for jpeg proves that the
  // contents were replaced.
  ASSERT_TRUE(test_support::WriteImage(Gradient(320, 240).Image(), path, "bmp"));
  // Exactly half of 320 x 240, so a fit that keeps the aspect fills the whole box and the saved
  // size is known.
  int32_t width = 160, height = 120;
  const std::optional<PictureObject> picture = test_support::LoadFileFitted(path, width, height, 0, true);
  ASSERT_TRUE(picture);
  Save(*picture, path, ".jpg");
  const auto [kind, image] = Decode(path);
  EXPECT_EQ(kind, "jpeg");
  EXPECT_EQ(image.size(), QSize(160, 120));
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(PictureSaveTest, AFailedSaveLeavesTheOldFileUntouched) {
  const std::string path = folder_.PathOf("picture.jpg");
  const QByteArray old = "the picture that was here before";
  // Puts the old contents back before each attempt, so that one attempt's outcome cannot hide
  // another's.
  auto writeOld = [&] {
    QFile file(QtPath(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(old);
  };
  // Formats outside the table.
  for (const char* format : {".JPG", ".tiff"}) {
    SCOPED_TRACE(format);
    writeOld();
    Save(Gradient(20, 20), path, format);
    EXPECT_EQ(FileBytes(path), old);
  }
  EXPECT_EQ(messages_.shown.size(), 2u);

  // A write that breaks off halfway: files may grow only to 16 KiB for now.
  writeOld();
  // By default this signal ends the process. Once it is ignored, a write past the limit fails with
  // an error that the saver can report.
  const sighandler_t previousHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit previousLimit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
  rlimit small = previousLimit;
  // Only the soft limit is lowered; the hard one stays, so the old value can be restored without
  // privileges.
  small.rlim_cur = 16 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Save(Noise(400, 300), path, ".png");  // some 360 KB
  // The limit holds for every file the process writes, so it is lifted before the checks and the
  // listing that follow.
  setrlimit(RLIMIT_FSIZE, &previousLimit);
  signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(FileBytes(path), old);
  ASSERT_EQ(messages_.shown.size(), 3u);
  EXPECT_NE(messages_.shown[2].text.find("错误号:  75\r\n"), std::string::npos);
  // Hidden is asked for because Qt otherwise leaves out names that begin with a dot.
  EXPECT_EQ(QDir(QtPath(folder_.path().string())).entryList(QDir::Files | QDir::Hidden), QStringList{"picture.jpg"})
      << "no temporary file is left behind";
}

TEST_F(PictureSaveTest, AFileThereKeepsItsPermissionsAndALinkThereIsReplaced) {
  const std::string kept = folder_.PathOf("kept.jpg");
  test_support::WriteWholeFile(kept, "old");
  // Under the common umask of 022 a new file would get 0644, so finding 0640 afterwards shows that
  // the mode was carried over.
  ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
  ASSERT_TRUE(Save(Gradient(20, 20), kept, ".jpg"));
  struct stat info {};
  ASSERT_EQ(stat(kept.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  const std::string target = folder_.PathOf("target.jpg"), link = folder_.PathOf("link.jpg");
  test_support::WriteWholeFile(target, "keep me");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_TRUE(Save(Gradient(20, 20), link, ".jpg"));
  EXPECT_EQ(Decode(link).first, "jpeg");
  // Looks at the entry itself; stat would follow a link and report a regular file even if the link
  // were still there.
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(FileBytes(target), "keep me");
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(PictureSaveTest, EverySaveEndsWithTheDefaultCursor) {
  SetHeadless(false);
  // Notes, at the moment a box is shown, whether an override cursor is set; Qt returns null when
  // there is none.
  struct CursorAtBox final : MessageService {
    void Show(const std::string&, const std::string&, MessageIcon) override {
      ++boxes;
      cursorWasDefault = QGuiApplication::overrideCursor() == nullptr;
    }
    int boxes = 0;
    bool cursorWasDefault = false;
  } atBox;
  SetMessageService(&atBox);
  Save(Gradient(20, 20), folder_.PathOf("ok.png"), ".png");
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  for (const std::string format : {".JPG", ".tiff"}) {
    Save(Gradient(20, 20), folder_.PathOf("missing/x") + format, format);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
  Save(PictureObject(), folder_.PathOf("none.jpg"), ".jpg");
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // The two unknown formats and the empty picture; the successful save shows no box.
  EXPECT_EQ(atBox.boxes, 3);
  EXPECT_TRUE(atBox.cursorWasDefault);
  // The service in use points at the local atBox, so it has to be changed back before that object
  // goes out of scope.
  SetMessageService(&messages_);
  SetHeadless(true);
}

}  // namespace
}  // namespace stillreel
