/*
 * Checks the drawing surface by drawing on it, taking its image and looking at single pixels, at
 * the bounds of a colour and at how many pixels have it. Most tests start from a surface filled
 * with kBack and draw in kInk, so a pixel's colour tells whether it was touched. The fixture makes
 * the Qt application before the first test, since measuring and printing text need one. Sizes set
 * later are in twips, while drawing uses the surface's scale units, which are pixels until a test
 * redefines them.
 */
#include "surface/drawing_surface.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <vector>

#include "common/picture_limits.h"
#include "support/gui_application.h"
#include "support/pixel_bounds.h"
#include "surface/surface_font.h"

namespace stillreel {
namespace {

// The two colours differ in every channel, so ink cannot be taken for background.
const QColor kBack(10, 20, 30);
const QColor kInk(200, 100, 50);

QRgb At(const DrawingSurface& surface, int x, int y) { return surface.Image().Image().pixel(x, y); }

// Every pixel of the surface that has the colour, as a list of (x, y).
std::vector<QPoint> PixelsOf(const DrawingSurface& surface, QColor colour) {
  // Only exact matches count: a glyph's edge pixel blended with the background is not in the list.
  std::vector<QPoint> found;
  const QImage image = surface.Image().Image();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == colour.rgb()) found.emplace_back(x, y);
  return found;
}

using test_support::PixelBounds;

class DrawingSurfaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test_support::EnsureGuiApplication(); }
};

TEST_F(DrawingSurfaceTest, SizesAreTwipsAtFifteenPerPixel) {
  DrawingSurface surface(10, 10, kBack);
  surface.SetWidth(7500);
  surface.SetHeight(7050);
  // 7500 / 15 = 500 and 7050 / 15 = 470.
  EXPECT_EQ(surface.PixelWidth(), 500);
  EXPECT_EQ(surface.PixelHeight(), 470);
  EXPECT_EQ(surface.Width(), 7500);
  EXPECT_EQ(surface.Height(), 7050);
  EXPECT_EQ(surface.Image().Width(), 500);
  EXPECT_EQ(surface.Image().Height(), 470);
  EXPECT_DOUBLE_EQ(surface.ScaleWidth(), 500);
  EXPECT_DOUBLE_EQ(surface.ScaleHeight(), 470);
}

TEST_F(DrawingSurfaceTest, ResizeKeepsTheDrawingAndFillsNewAreaWithTheBackground) {
  DrawingSurface surface(4, 4, kBack);
  surface.Line(0, 0, 3, 3, kInk, true);
  surface.SetWidth(6 * kTwipsPerPixel);
  // The surface grows from 4 to 6 pixels wide: (3, 3) is the last corner of the old drawing, and
  // column 5 is new.
  EXPECT_EQ(At(surface, 3, 3), kInk.rgb());
  EXPECT_EQ(At(surface, 5, 3), kBack.rgb());
}

TEST_F(DrawingSurfaceTest, ImpossibleSizesAreRefusedAndZeroGivesAnEmptyBitmap) {
  DrawingSurface surface(8, 6, kBack);
  // A refused size leaves the old one in place, so the width is still 8 after -1 pixel and after
  // one pixel more than the largest side.
  surface.SetWidth(-15);
  EXPECT_EQ(surface.PixelWidth(), 8);
  surface.SetWidth(int(kMaxPictureSide + 1) * kTwipsPerPixel);
  EXPECT_EQ(surface.PixelWidth(), 8);
  // 30000 x 6 is accepted; 30000 x 30000 would be 900 million pixels, so the height stays 6.
  surface.SetWidth(30000 * kTwipsPerPixel);
  surface.SetHeight(30000 * kTwipsPerPixel);  // each side fits, the area does not
  EXPECT_EQ(surface.PixelWidth(), 30000);
  EXPECT_EQ(surface.PixelHeight(), 6);

  // With no height there are no pixels, and each drawing call has to return without effect and
  // leave the bitmap empty.
  DrawingSurface empty(8, 6, kBack);
  empty.SetHeight(0);
  EXPECT_TRUE(empty.Image().IsEmpty());
  empty.Line(0, 0, 5, 5, kInk, true);
  empty.Print("no room");
  empty.PaintPicture(PictureObject::Filled(2, 2, kInk.rgb()), 0, 0, 2, 2);
  empty.Cls();
  EXPECT_TRUE(empty.Image().IsEmpty());
}

// Outline and filled boxes include both corners, whichever order they come in,
// and a redefined horizontal unit maps steps onto pixels.
TEST_F(DrawingSurfaceTest, BoxesIncludeBothCorners) {
  // A scaleWidth of 0 leaves the unit at one pixel. The box from (2, 1) to (6, 4) is 5 x 4 pixels:
  // filled it has 20, as an outline 14, two rows of 5 and two more pixels in each side column. In
  // the last case the edges round to columns 18 and 35, which makes 18 columns, and rows 2 to 10
  // make 9, since the vertical unit is still a pixel.
  struct Case {
    double x1, y1, x2, y2, scaleWidth;
    bool filled;
    QRect expectedBounds;
    int expectedCount;
  } cases[] = {
      {2, 1, 6, 4, 0, false, QRect(QPoint(2, 1), QPoint(6, 4)), 5 * 2 + 2 * 2},
      {2, 1, 6, 4, 0, true, QRect(QPoint(2, 1), QPoint(6, 4)), 5 * 4},
      {6, 4, 2, 1, 0, true, QRect(QPoint(2, 1), QPoint(6, 4)), 5 * 4},
      {3, 3, 3, 3, 0, true, QRect(3, 3, 1, 1), 1},
      // 228 pixels as 13 steps: step 1 is pixel 17.54, step 2 is pixel 35.08.
      {1, 2, 2, 10, 13, true, QRect(QPoint(18, 2), QPoint(35, 10)), 18 * 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    DrawingSurface surface(228, 13, kBack);
    if (c.scaleWidth > 0) surface.SetScaleWidth(c.scaleWidth);
    surface.Line(c.x1, c.y1, c.x2, c.y2, kInk, c.filled);
    // The bounds alone cannot tell an outline from a filled box or notice a hole; the count does.
    const auto ink = PixelsOf(surface, kInk);
    EXPECT_EQ(PixelBounds(surface.Image().Image(), kInk), c.expectedBounds);
    EXPECT_EQ(int(ink.size()), c.expectedCount);
  }
}

TEST_F(DrawingSurfaceTest, ScaleWidthRedefinesOnlyTheHorizontalUnit) {
  DrawingSurface surface(228, 13, kBack);
  // Measured while a unit is still a pixel; with 13 units across 228 pixels the same text measures
  // 13/228 of that number.
  const double pixelsWide = surface.TextWidth("Grabber...");
  surface.SetScaleWidth(13);
  EXPECT_DOUBLE_EQ(surface.ScaleWidth(), 13);
  // The surface is 13 pixels high, so this is the unchanged vertical scale, not the new horizontal
  // one.
  EXPECT_DOUBLE_EQ(surface.ScaleHeight(), 13);
  EXPECT_NEAR(surface.TextWidth("Grabber..."), pixelsWide * 13 / 228, 1e-9);
  surface.SetScaleWidth(0);  // refused: the unit would be infinite
  EXPECT_DOUBLE_EQ(surface.ScaleWidth(), 13);
}

TEST_F(DrawingSurfaceTest, BackColorErasesAndClsRestoresThePicture) {
  DrawingSurface surface(6, 6, kBack);
  surface.Line(0, 0, 5, 5, kInk, true);
  surface.SetBackColor(Qt::white);
  // All 6 x 6 pixels are white, so no ink is left.
  EXPECT_EQ(PixelsOf(surface, Qt::white).size(), 36u);

  QImage picture(6, 6, QImage::Format_RGB32);
  picture.fill(Qt::black);
  // One odd pixel in the black picture shows that Cls brings back the picture itself and not a
  // plain fill.
  picture.setPixel(2, 2, qRgb(1, 2, 3));
  surface.SetPicture(PictureObject(picture));
  surface.Line(0, 0, 5, 5, kInk, true);
  surface.Cls();
  EXPECT_EQ(At(surface, 2, 2), qRgb(1, 2, 3));
  EXPECT_EQ(At(surface, 0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(surface.Picture().Width(), 6);
}

TEST_F(DrawingSurfaceTest, PrintDrawsAtTheCurrentPositionWithoutABackground) {
  DrawingSurface surface(200, 40, kBack);
  surface.SetFontName("Verdana");
  surface.SetFontSize(8);
  surface.SetFontBold(true);
  surface.SetForeColor(Qt::black);
  surface.SetCurrentX(20);
  surface.SetCurrentY(10);
  surface.Print("HHHH");

  // Glyph pixels (anything not background) lie right of and below the current position,
  // inside the measured extent; everything else is untouched background.
  const QImage image = surface.Image().Image();
  // Collects every pixel that differs from the background, blended glyph edges included, which a
  // search for black would miss.
  QRect touched;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != kBack.rgb()) touched |= QRect(x, y, 1, 1);
  ASSERT_FALSE(touched.isEmpty());
  EXPECT_GE(touched.left(), 20);
  EXPECT_GE(touched.top(), 10);
  EXPECT_LE(touched.right(), 20 + surface.TextWidth("HHHH"));
  EXPECT_LE(touched.bottom(), 10 + surface.TextHeight("M"));
  // Some pixels must be fully black: the text is drawn in the fore colour and not only as blended
  // edges.
  EXPECT_FALSE(PixelsOf(surface, Qt::black).empty());

  // Print ends its line: x goes back to 0, not to the 20 where the text began, and y moves down by
  // one line's height.
  EXPECT_DOUBLE_EQ(surface.CurrentX(), 0);
  EXPECT_DOUBLE_EQ(surface.CurrentY(), 10 + surface.TextHeight("HHHH"));
}

// At 96 dpi a point is 4/3 pixel: 8 pt is an em of 10.7 pixels, whose line is 12 to 14 pixels high.
TEST_F(DrawingSurfaceTest, TextIsMeasuredAtNinetySixDotsPerInch) {
  DrawingSurface surface(10, 10, kBack);
  surface.SetFontSize(8);
  EXPECT_NEAR(surface.TextHeight("M"), 13, 1.5);
  surface.SetFontSize(16);
  // Twice the point size gives about twice the height, so both the expected value and the
  // tolerance are doubled.
  EXPECT_NEAR(surface.TextHeight("M"), 26, 3);
  EXPECT_NEAR(surface.Font().pointSizeF(), 16, 1e-9);
}

TEST_F(DrawingSurfaceTest, MissingFontsFallBackToDejaVuSans) {
  DrawingSurface surface(10, 10, kBack);
  surface.SetFontName("No Such Font Family 123");
  EXPECT_EQ(surface.Font().family(), QString::fromLatin1(kFallbackFontFamily));
  surface.SetFontName("Verdana");
  const QString family = surface.Font().family();
  // Verdana may or may not be installed where the tests run, so either family is right, but no
  // third one.
  EXPECT_TRUE(family == "Verdana" || family == QString::fromLatin1(kFallbackFontFamily)) << family.toStdString();
}

TEST_F(DrawingSurfaceTest, PaintPictureCoversExactlyItsRectangle) {
  DrawingSurface surface(20, 20, kBack);
  surface.PaintPicture(PictureObject::Filled(4, 3, kInk.rgb()), 5, 6, 4, 3);
  EXPECT_EQ(PixelBounds(surface.Image().Image(), kInk), QRect(5, 6, 4, 3));
  // Bounds of 4 x 3 with 12 pixels of ink mean that the rectangle has no gaps.
  EXPECT_EQ(PixelsOf(surface, kInk).size(), 12u);

  DrawingSurface scaled(20, 20, kBack);
  // A 2 x 2 picture stretched to 10 x 8 must fill its target to the edges in the pure colour, with
  // no blending into the background.
  scaled.PaintPicture(PictureObject::Filled(2, 2, kInk.rgb()), 1, 1, 10, 8);
  EXPECT_EQ(PixelBounds(scaled.Image().Image(), kInk), QRect(1, 1, 10, 8));

  scaled.PaintPicture(PictureObject(), 0, 0, 20, 20);  // an empty picture paints nothing
  // (15, 15) lies outside the picture painted before but inside the empty one's rectangle, so a
  // change there could only come from the empty picture.
  EXPECT_EQ(At(scaled, 15, 15), kBack.rgb());
}

TEST_F(DrawingSurfaceTest, AnImageTakenEarlierDoesNotChangeWithLaterDrawing) {
  DrawingSurface surface(4, 4, kBack);
  // Held across the drawing below: the same pixel must stay background here and turn to ink on the
  // surface.
  const PictureObject before = surface.Image();
  surface.Line(0, 0, 3, 3, kInk, true);
  EXPECT_EQ(before.Image().pixel(1, 1), kBack.rgb());
  EXPECT_EQ(At(surface, 1, 1), kInk.rgb());
}

TEST_F(DrawingSurfaceTest, TheListenerHearsOfEveryChangeOfWhatIsShown) {
  DrawingSurface surface(4, 4, kBack);
  // The count is checked after each step, so a change that is told twice fails just as one that is
  // not told at all.
  int told = 0;
  surface.SetChangeListener([&told] { ++told; });
  surface.Refresh();
  EXPECT_EQ(told, 1);
  surface.SetVisible(false);
  EXPECT_EQ(told, 2);
  EXPECT_FALSE(surface.Visible());
  surface.SetBackColor(Qt::white);
  EXPECT_EQ(told, 3);
  surface.SetWidth(10 * kTwipsPerPixel);
  EXPECT_EQ(told, 4);
  surface.SetPicture(PictureObject::Filled(10, 4, kInk.rgb()));
  EXPECT_EQ(told, 5);
  surface.Line(0, 0, 1, 1, kInk, false);  // drawing alone shows nothing until Refresh
  EXPECT_EQ(told, 5);
}

// The whole picture a preview was fitted from stays beside it until another
// picture comes, which has its own.
TEST_F(DrawingSurfaceTest, TheWholePictureBesideAFittedOneGoesWithTheNextPicture) {
  DrawingSurface surface(20 * kTwipsPerPixel, 10 * kTwipsPerPixel, kBack);
  EXPECT_TRUE(surface.FittedFrom().IsEmpty());
  surface.SetPicture(PictureObject::Filled(20, 10, kInk.rgb()));
  // Set after SetPicture, because SetPicture clears it; in the other order the whole picture would
  // be lost at once.
  surface.SetFittedFrom(PictureObject::Filled(200, 100, kInk.rgb()));
  EXPECT_EQ(surface.FittedFrom().Image().size(), QSize(200, 100));
  surface.Line(0, 0, 1, 1, kInk, false);
  surface.Refresh();
  EXPECT_FALSE(surface.FittedFrom().IsEmpty()) << "drawing on the picture keeps it";
  surface.SetPicture(PictureObject::Filled(20, 10, kBack.rgb()));
  EXPECT_TRUE(surface.FittedFrom().IsEmpty());
}

}  // namespace
}  // namespace stillreel
