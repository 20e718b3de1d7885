// The mark of our own pictures: put into and read back from the bytes the
// encoders write, left out of pictures we did not write, and found missing in
// a picture cut short.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <sys/stat.h>

#include <string>

#include "picture/picture_io.h"
#include "picture/picture_mark.h"
#include "picture_test_support.h"

namespace stillreel {
namespace {

using test_support::EnsureGuiApplication;
using test_support::FileBytes;
using test_support::ScratchFolder;

QImage Pattern() {
  QImage image(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 3));
  return image;
}

std::string Encoded(const QImage& image, const char* format, const char* comment = nullptr) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImage written = image;
  if (comment) written.setText("Comment", comment);  // another program's text
  EXPECT_TRUE(written.save(&buffer, format));
  return bytes.toStdString();
}

QImage Decoded(const std::string& bytes) {
  return QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())))
      .convertToFormat(QImage::Format_RGB32);
}

struct FormatCase {
  const char* name;
  const char* qtFormat;
  MarkedFormat format;
};

class PictureMarkTest : public ::testing::TestWithParam<FormatCase> {
 protected:
  PictureMarkTest() { EnsureGuiApplication(); }
};

// A record longer than one JPEG comment segment holds, of bytes that are not all text.
std::string LongRecord() {
  std::string record = "{\"cells\": [";
  for (int i = 0; record.size() < 200000; ++i) record += std::to_string(i) + ", ";
  return record + "\x01\xff]}\n";
}

TEST_P(PictureMarkTest, TheMarkAndTheRecordComeBackAndThePictureStaysTheSame) {
  const std::string plain = Encoded(Pattern(), GetParam().qtFormat);
  for (const std::string& record : {std::string(), std::string("{\"grid\": 3}\n"), LongRecord()}) {
    SCOPED_TRACE(record.size());
    const auto marked = WithPictureMark(plain, GetParam().format, record);
    ASSERT_TRUE(marked);
    const auto mark = ReadPictureMark(*marked);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->program, "Stillreel");
    EXPECT_EQ(mark->version, kPictureMarkVersion);
    EXPECT_FALSE(mark->programVersion.empty());
    EXPECT_TRUE(mark->record == record);
    EXPECT_EQ(Decoded(*marked), Decoded(plain)) << "the picture's pixels changed";
  }
}

TEST_P(PictureMarkTest, PicturesWeDidNotMarkAreNotOurs) {
  EXPECT_FALSE(ReadPictureMark(Encoded(Pattern(), GetParam().qtFormat)));
  EXPECT_FALSE(ReadPictureMark(Encoded(Pattern(), GetParam().qtFormat, "program Stillreel\nmark 1\n")));
  EXPECT_FALSE(ReadPictureMark(""));
  EXPECT_FALSE(WithPictureMark("not a picture", GetParam().format, {}));
}

TEST_P(PictureMarkTest, APictureCutShortIsNotOurs) {
  const auto marked = WithPictureMark(Encoded(Pattern(), GetParam().qtFormat), GetParam().format, LongRecord());
  ASSERT_TRUE(marked);
  // Only a whole picture is ours: a half-written record shows nothing.
  for (const size_t length : {size_t{40}, size_t{120000}, marked->size() - 1}) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(ReadPictureMark(marked->substr(0, length)));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureMarkTest,
                         ::testing::Values(FormatCase{"jpeg", "JPEG", MarkedFormat::Jpeg},
                                           FormatCase{"png", "PNG", MarkedFormat::Png},
                                           FormatCase{"webp", "WEBP", MarkedFormat::Webp}),
                         [](const auto& info) { return std::string(info.param.name); });

// A WebP container whose sizes do not add up, or whose chunk of ours does
// not parse, is no whole picture of ours; nor is another program's chunk that
// happens to hold our words.
TEST(PictureMarkWebpTest, AContainerThatDoesNotAddUpIsNotOurs) {
  EnsureGuiApplication();
  const auto marked = WithPictureMark(Encoded(Pattern(), "WEBP"), MarkedFormat::Webp, "{\"grid\": 3}\n");
  ASSERT_TRUE(marked);
  ASSERT_TRUE(ReadPictureMark(*marked));
  const size_t ours = marked->find("SRTX");
  ASSERT_NE(ours, std::string::npos);
  const auto changed = [&](size_t at, char byte) {
    std::string bytes = *marked;
    bytes[at] = byte;
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"container size one too large", changed(4, static_cast<char>((*marked)[4] + 1))},
      {"a byte after the container", *marked + '\0'},
      {"our chunk's length past the end", changed(ours + 7, '\x7f')},
      {"a text's length past its chunk", changed(ours + 8 + sizeof "stillreel-picture", '\x7f')},
      {"our words in a chunk of another name", changed(ours + 3, 'Y')},
  };
  for (const auto& c : cases) EXPECT_FALSE(ReadPictureMark(c.bytes)) << c.what;
}

TEST(PictureMarkSaveTest, TheSaverMarksItsPicturesAndCarriesTheRecord) {
  EnsureGuiApplication();
  ScratchFolder folder;
  for (const char* format : {".jpg", ".png", ".webp"}) {
    SCOPED_TRACE(format);
    const std::string path = (folder.path() / (std::string("out") + format)).string();
    QByteArray saved;
    ASSERT_TRUE(SavePictureToFile(PictureObject(Pattern()), path, format, 85, &saved, "{\"r\": 1}\n"));
    const auto mark = ReadPictureMarkOfFile(path);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->record, "{\"r\": 1}\n");
    EXPECT_EQ(FileBytes(path), saved);
    const PictureIdentity identity = IdentityOfPicture(saved.toStdString());
    EXPECT_EQ(identity.bytes, saved.size());
    EXPECT_EQ(identity.sha256.size(), 64u);
  }
}

TEST(PictureMarkSaveTest, AFifoIsNeverOpenedForItsMark) {
  ScratchFolder folder;
  const std::string fifo = (folder.path() / "picture.jpg").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadPictureMarkOfFile(fifo));  // returns at once instead of waiting for a writer
}

}  // namespace
}  // namespace stillreel
