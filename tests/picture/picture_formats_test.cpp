// Every format a run can be asked for by name: the saver writes that format's
// bytes, Qt reads them back, and the one output check knows the picture for
// ours by its mark, so that a derived path holding our picture is replaced
// and one holding another program's picture of the same format is not.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <string>

#include "common/picture_format.h"
#include "picture/output_check.h"
#include "picture/picture_io.h"
#include "picture/picture_mark.h"
#include "picture_test_support.h"

namespace stillreel {
namespace {

using test_support::EnsureGuiApplication;
using test_support::FileBytes;
using test_support::QtPath;
using test_support::ScratchFolder;

struct NamedFormatCase {
  const char* name;     // as --format and Format= take it
  const char* magic;    // the file's first bytes
  size_t magicAt;       // where they stand
  const char* qtFormat; // Qt's writer for another program's picture, and what Qt's reader decides
};

class PictureFormatTest : public ::testing::TestWithParam<NamedFormatCase> {
 protected:
  PictureFormatTest() { EnsureGuiApplication(); }
  ScratchFolder folder_;
};

QImage Stripes() {
  QImage image(90, 50, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, (x / 9) % 2 ? qRgb(220, 40, 30) : qRgb(20, 60, 200));
  return image;
}

TEST_P(PictureFormatTest, SavedBytesAreThatFormatReadBackAndOurs) {
  const NamedFormatCase& c = GetParam();
  const std::optional<std::string> format = PictureFormatNamed(c.name);
  ASSERT_TRUE(format);
  const std::string path = folder_.PathOf("sheet" + *format);
  ASSERT_TRUE(SavePictureToFile(PictureObject(Stripes()), path, *format, 85, nullptr, "{\"r\": 2}\n"));
  const std::string bytes = FileBytes(path).toStdString();
  EXPECT_EQ(bytes.substr(c.magicAt, std::string(c.magic).size()), c.magic);

  QImageReader reader(QtPath(path));
  reader.setDecideFormatFromContent(true);
  EXPECT_EQ(reader.format(), QByteArray(c.qtFormat).toLower());
  EXPECT_EQ(reader.read().size(), QSize(90, 50));

  const std::optional<PictureMark> mark = ReadPictureMarkOfFile(path);
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->record, "{\"r\": 2}\n");
  EXPECT_FALSE(RefuseForeignPicture(path, true)) << "our own picture must be replaced";
}

TEST_P(PictureFormatTest, AnotherProgramsPictureOfTheFormatIsRefused) {
  const NamedFormatCase& c = GetParam();
  const std::string path = folder_.PathOf(std::string("theirs.") + c.name);
  ASSERT_TRUE(test_support::WriteImage(Stripes(), path, c.qtFormat));
  const auto refusal = RefuseForeignPicture(path, true);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->what, MessageId::ForeignPicture);
  EXPECT_EQ(refusal->file, path);
  EXPECT_FALSE(RefuseForeignPicture(path, false)) << "a path the user named is theirs to replace";
}

INSTANTIATE_TEST_SUITE_P(Named, PictureFormatTest,
                         ::testing::Values(NamedFormatCase{"jpeg", "\xff\xd8\xff", 0, "JPEG"},
                                           NamedFormatCase{"png", "\x89PNG\r\n\x1a\n", 0, "PNG"},
                                           NamedFormatCase{"webp", "WEBPVP8X", 8, "WEBP"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stillreel
