/*
 * Writes small pictures to a scratch folder, loads them through LoadFileFitted and checks the
 * resulting pixels, sizes and errors. Width and height are passed by reference and may be written
 * back, so the tests hand over fresh variables or set them again before a load. Flat colours make
 * exact pixel checks possible, while gradients, steps and stripes expose channel order and the
 * scaling filter.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <algorithm>
#include <filesystem>

#include "picture/letterbox.h"
#include "picture/picture_io.h"
#include "picture_test_support.h"

namespace stillreel {
namespace {

using test_support::ScratchFolder;
using test_support::WriteImage;

// A flat colour survives scaling unchanged, so tests can compare its pixels exactly.
QImage Solid(int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Distinct red, green and blue, so that a swapped channel order shows.
QImage Gradient(int width, int height) {
  // Red grows with x and green with y, so a flipped or mirrored image shows as well.
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 77));
  return image;
}

// Counts this process's descriptors through Linux's /proc. The iterator's own descriptor is
// included in each count, so it cancels out when two counts are compared.
int OpenFileCount() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

class PictureLoadTest : public ::testing::Test {
 protected:
  // A failed write is reported but does not stop the test, and the path is returned either way. A
  // second call with the same name replaces the first file.
  std::string WriteBmp(const QImage& image, const std::string& name = "frame.bmp") {
    const std::string path = folder_.PathOf(name);
    EXPECT_TRUE(WriteImage(image, path, "bmp"));
    return path;
  }
  ScratchFolder folder_;
};

struct FitCase {
  int sourceWidth, sourceHeight, width, height;
  // Red is the low byte, the reverse of QRgb: 0xFF8000 means blue 255, green 128, red 0. Black and
  // white read the same in both orders, so only that case can show a swap.
  uint32_t backColor;  // 0x00BBGGRR
  QRgb background;
  // The area the image should fill; everything outside it must be background.
  LetterboxRect drawn;
};

TEST_F(PictureLoadTest, BandsHoldTheBackgroundAndTheDrawnAreaTheImage) {
  const QRgb imageColour = qRgb(200, 30, 90);
  const FitCase cases[] = {
      {720, 576, 320, 240, 0x000000, qRgb(0, 0, 0), {10, 0, 300, 240}},
      {640, 272, 320, 240, 0xFFFFFF, qRgb(255, 255, 255), {0, 52, 320, 136}},
      {352, 288, 160, 120, 0xFF8000, qRgb(0x00, 0x80, 0xFF), {6, 0, 147, 120}},  // red is the low byte
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight));
    const std::string path = WriteBmp(Solid(c.sourceWidth, c.sourceHeight, imageColour));
    // Copies, because the load may change them and the expected size must stay in c.
    int32_t width = c.width, height = c.height;
    const std::optional<PictureObject> picture = test_support::LoadFileFitted(path, width, height, c.backColor, true);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->Width(), c.width);
    ASSERT_EQ(picture->Height(), c.height);
    // Counts wrong pixels and checks the total once, instead of printing a failure for each of up
    // to 76,800 pixels.
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // The far edges are exclusive: with y 52 and height 136, rows 52 to 187 are image and row
        // 188 is background again.
        const bool inside = x >= c.drawn.x && x < c.drawn.x + c.drawn.w && y >= c.drawn.y && y < c.drawn.y + c.drawn.h;
        // A flat colour scales to itself exactly, up to the edges of the drawn area.
        wrong += picture->Image().pixel(x, y) != (inside ? imageColour : c.background);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(PictureLoadTest, MinusOneTakesTheImagesOwnSizeAndWritesItBack) {
  const QImage source = Gradient(720, 576);
  const std::string path = WriteBmp(source);
  // One -1 is enough to switch both sides to the image's own size, whatever the other side says.
  // Even 0, which is refused when paired with an ordinary size, is accepted beside it.
  const std::pair<int32_t, int32_t> requests[] = {{-1, 240}, {320, -1}, {-1, -1}, {0, -1}};
  for (auto [width, height] : requests) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const std::optional<PictureObject> picture = test_support::LoadFileFitted(path, width, height, 0, true);
    ASSERT_TRUE(picture);
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 576);
    EXPECT_EQ(picture->Image(), source);  // at its own size the picture is the image, unscaled
  }
}

TEST_F(PictureLoadTest, WithoutKeepingTheAspectTheImageCoversThePicture) {
  const QRgb imageColour = qRgb(10, 220, 40);
  const std::string path = WriteBmp(Solid(720, 576, imageColour));
  // A shape unlike the source's: keeping the aspect would draw 720x576 as 150x120 and leave 170
  // white columns, which the loop below would count.
  int32_t width = 320, height = 120;
  const std::optional<PictureObject> picture = test_support::LoadFileFitted(path, width, height, 0xFFFFFF, false);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->Image().size(), QSize(320, 120));
  int background = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 320; ++x) background += picture->Image().pixel(x, y) != imageColour;
  EXPECT_EQ(background, 0);
}

TEST_F(PictureLoadTest, ShrinkingIsBicubicAndPrefilters) {
  // A step from grey 64 to 192, shrunk by 4: a bicubic kernel rings on both
  // sides of the edge; bilinear or box sampling never leaves [64, 192].
  QImage step = Solid(256, 64, qRgb(64, 64, 64));
  // The temporary painter ends with this statement, so the image is finished before it is saved.
  QPainter(&step).fillRect(128, 0, 128, 64, QColor(192, 192, 192));
  // Shrinking by 4 moves the edge from column 128 to column 32.
  int32_t width = 64, height = 16;
  std::optional<PictureObject> picture = test_support::LoadFileFitted(WriteBmp(step, "step.bmp"), width, height, 0, true);
  ASSERT_TRUE(picture);
  int lowest = 255, highest = 0;
  // Row 8 is halfway down, away from the top and bottom borders.
  for (int x = 0; x < 64; ++x) {
    lowest = std::min(lowest, qGray(picture->Image().pixel(x, 8)));
    highest = std::max(highest, qGray(picture->Image().pixel(x, 8)));
  }
  // Only overshoot can pass these two checks, since both bounds are strict.
  EXPECT_LT(lowest, 64);
  EXPECT_GT(highest, 192);
  EXPECT_EQ(qGray(picture->Image().pixel(2, 8)), 64);  // far from the edge the flat grey is kept
  EXPECT_EQ(qGray(picture->Image().pixel(61, 8)), 192);

  // One-pixel stripes shrunk by 3: each output centre falls on one stripe, so
  // a filter that does not widen would give black and white; a prefiltering
  // one averages them to mid grey.
  QImage stripes(300, 30, QImage::Format_RGB32);
  // Odd columns are white and even ones black, in every row.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 300; ++x) stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  width = 100, height = 10;
  picture = test_support::LoadFileFitted(WriteBmp(stripes, "stripes.bmp"), width, height, 0, true);
  ASSERT_TRUE(picture);
  // Accepts 88 to 168, which leaves room for filter ripple but rules out pure black or white. Two
  // columns at each end are skipped because the filter reaches past the border there.
  for (int x = 2; x < 98; ++x) EXPECT_NEAR(qGray(picture->Image().pixel(x, 5)), 128, 40) << "column " << x;
}

TEST_F(PictureLoadTest, UnreadablePathsFailWithError999AndTheirPath) {
  const std::string text = folder_.PathOf("notes.bmp");
  QFile file(test_support::QtPath(text));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("this is not a picture");
  file.close();
  const std::string empty = folder_.PathOf("empty.jpg");
  // Opening for writing creates the file, and the temporary closes it at once with nothing in it.
  QFile(test_support::QtPath(empty)).open(QIODevice::WriteOnly);
  // Four kinds of unreadable path: missing, not a picture, empty, and a folder.
  for (const std::string& path : {folder_.PathOf("missing.bmp"), text, empty, folder_.path().string()}) {
    SCOPED_TRACE(path);
    int32_t width = 320, height = 240;
    PictureLoadError error;
    EXPECT_FALSE(test_support::LoadFileFitted(path, width, height, 0, true, nullptr, &error));
    EXPECT_EQ(error.number, 999);
    EXPECT_EQ(error.source, "GDI+ Module");
    EXPECT_EQ(error.description, "Error loading picture " + path);
    EXPECT_EQ(width, 320);  // nothing else happens
    EXPECT_EQ(height, 240);
  }
}

TEST_F(PictureLoadTest, SizesThatCannotMakeAPictureFailTheLoad) {
  const std::string frame = WriteBmp(Solid(720, 576, qRgb(1, 2, 3)));
  const std::string thin = WriteBmp(Solid(4000, 1, qRgb(1, 2, 3)), "thin.bmp");
  struct SizeCase {
    // A reference, so frame and thin must outlive the table; both do, being locals declared before
    // it.
    const std::string& path;
    int32_t width, height;
  };
  // Only -1 asks for the own size, so -5 and -2 are refused like 0. 40000x2 is just 80,000 pixels,
  // so its side length is what fails it, while 30000x30000 would need 3.6 GB at four bytes a
  // pixel. The thin image fails for another reason: 4000x1 fitted into 320 columns is 0.08 rows
  // high, which rounds to none.
  const SizeCase cases[] = {{frame, 0, 240},   {frame, 320, 0},     {frame, -5, 240}, {frame, 320, -2},
                            {frame, 40000, 2}, {frame, 30000, 30000}, {thin, 320, 240}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    int32_t width = c.width, height = c.height;
    PictureLoadError error;
    EXPECT_FALSE(test_support::LoadFileFitted(c.path, width, height, 0, true, nullptr, &error));
    EXPECT_EQ(error.description, "Error loading picture " + c.path);
  }
}

TEST_F(PictureLoadTest, ReadsBitmapDataUnderAJpegNameAndClosesTheFile) {
  // The frame files are BMP data at the output's ".jpg" path; the name here is not ASCII.
  const std::string path = WriteBmp(Gradient(64, 48), "帧 ü.jpg");
  // Counted after the file is written, so only the load can change the number.
  const int filesBefore = OpenFileCount();
  int32_t width = 32, height = 24;
  const std::optional<PictureObject> picture = test_support::LoadFileFitted(path, width, height, 0, true);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Image().size(), QSize(32, 24));
  // The picture is still alive here, so this also shows that it does not keep its source file
  // open.
  EXPECT_EQ(OpenFileCount(), filesBefore);
}

TEST_F(PictureLoadTest, Loads8KFrames) {
  // In 32-bit RGB, 7680 x 4320 takes 126.6 MiB and DCI 8K (8192 x 4320) 135 MiB,
  // over the 128 MiB Qt decodes by default.
  for (auto [frameWidth, frameHeight] : {std::pair{7680, 4320}, std::pair{8192, 4320}}) {
    SCOPED_TRACE(frameWidth);
    QImage frame = Solid(frameWidth, frameHeight, qRgb(220, 20, 20));
    // Red on the left and blue on the right, so that a half-decoded or mirrored frame fails the
    // samples below.
    QPainter(&frame).fillRect(frameWidth / 2, 0, frameWidth / 2, frameHeight, QColor(20, 20, 220));
    const std::string path = folder_.PathOf("8k.jpg");
    ASSERT_TRUE(WriteImage(frame, path, "jpeg"));
    int32_t width = 320, height = 180;
    std::optional<PictureObject> picture = test_support::LoadFileFitted(path, width, height, 0, true);
    ASSERT_TRUE(picture);
    // Both samples lie well inside their halves, whose border falls at column 160. Row 90 is also
    // inside the image for the wider frame, which is drawn about 169 rows high with bands. The
    // tolerance of 8 allows for JPEG loss.
    EXPECT_NEAR(qRed(picture->Image().pixel(40, 90)), 220, 8);
    EXPECT_NEAR(qBlue(picture->Image().pixel(280, 90)), 220, 8);
    // Asks for the full-size picture, so the large image must get through as the result too, not
    // only as a source for shrinking.
    width = -1;
    picture = test_support::LoadFileFitted(path, width, height, 0, true);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Image().size(), QSize(frameWidth, frameHeight));
  }
}

TEST_F(PictureLoadTest, ATokenSharesScalersAcrossLoadsWithoutChangingPixels) {
  const std::string path = WriteBmp(Gradient(720, 576));
  std::unique_ptr<ImagingToken> token = StartImaging();
  for (int round = 0; round < 2; ++round) {
    for (auto [w, h] : {std::pair{320, 240}, std::pair{160, 120}}) {
      // Each load gets its own pair, so nothing written back by the first can influence the
      // second.
      int32_t width = w, height = h, plainWidth = w, plainHeight = h;
      const std::optional<PictureObject> shared = test_support::LoadFileFitted(path, width, height, 0, true, token.get());
      const std::optional<PictureObject> plain = test_support::LoadFileFitted(path, plainWidth, plainHeight, 0, true);
      ASSERT_TRUE(shared && plain);
      EXPECT_EQ(shared->Image(), plain->Image());
    }
    // Checked after each round: the first makes two scalers, and a count of 4 after the second
    // would mean they were not reused.
    EXPECT_EQ(token->CachedScalerCount(), 2u);  // one per size, reused on the second round
  }
  // Hands the token over, so it must come after the last load that uses it.
  StopImaging(std::move(token));
}

TEST_F(PictureLoadTest, TransparentPixelsShowTheBackground) {
  QImage clear(50, 40, QImage::Format_ARGB32);
  // Transparent here is black with alpha 0, so a loader that ignored alpha would give black
  // instead of the white background.
  clear.fill(Qt::transparent);
  const std::string path = folder_.PathOf("clear.png");
  ASSERT_TRUE(WriteImage(clear, path, "png"));
  // The image's own size, so neither scaling nor bands can add white: all of it must show through
  // the pixels.
  int32_t width = 50, height = 40;
  const std::optional<PictureObject> picture = test_support::LoadFileFitted(path, width, height, 0xFFFFFF, true);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Image(), Solid(50, 40, qRgb(255, 255, 255)));
}

}  // namespace
}  // namespace stillreel
