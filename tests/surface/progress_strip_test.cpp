/*
 * Draws progress strips off screen and reads them back pixel by pixel. Each test takes a fresh
 * surface from MakeStrip, passes it to ProgressStrip with a value, a maximum and a caption, then
 * inspects the resulting image or the strip's visibility. The colour constants separate ground,
 * border and bar, and whatever is left counts as caption, so bounding boxes are enough to check
 * the geometry. The progress observer is state shared between tests, which is why the fixture
 * clears it after each one.
 */
#include "surface/progress_strip.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "surface/drawing_surface.h"
#include "support/gui_application.h"
#include "support/pixel_bounds.h"

namespace stillreel {
namespace {

const QColor kWhite(255, 255, 255), kGrey(128, 128, 128), kBlue(128, 128, 255);

// The strip as the main window makes it: 228 x 13 pixels, light grey, hidden, Verdana 6.75 pt.
DrawingSurface MakeStrip() {
  DrawingSurface strip(228, 13, QColor(224, 224, 224));
  strip.SetVisible(false);
  strip.SetFontName("Verdana");
  strip.SetFontSize(6.75);
  return strip;
}

using test_support::PixelBounds;

// Pixels that are none of the strip's own colours belong to the caption.
QRect CaptionBounds(const QImage& image) {
  return PixelBounds(image, [](QRgb p) { return p != kWhite.rgb() && p != kGrey.rgb() && p != kBlue.rgb(); });
}

class ProgressStripTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test_support::EnsureGuiApplication(); }
  // An observer set by a test captures that test's locals by reference; left in place, a later
  // ProgressStrip call would run it on variables that are gone.
  void TearDown() override { SetProgressObserver(nullptr); }
};

TEST_F(ProgressStripTest, ValueZeroOfHundredWithoutCaptionLeavesAPlainWhiteHiddenStrip) {
  DrawingSurface strip = MakeStrip();
  // Red is none of the three strip colours, so any of it left over would show up in CaptionBounds.
  strip.Line(0, 0, 227, 12, Qt::red, true);  // an earlier drawing must go
  ProgressStrip(strip, 0, 100, QString());
  const QImage image = strip.Image().Image();
  EXPECT_EQ(PixelBounds(image, kWhite), QRect(0, 0, 228, 13));
  EXPECT_TRUE(CaptionBounds(image).isEmpty());
  EXPECT_FALSE(strip.Visible());
}

// 228 pixels as 13 steps: step 12 ends at pixel 210.5 (rounded to 210), step 1 at 17.5, step 2 at 35.1.
TEST_F(ProgressStripTest, BorderBarAndCentredCaptionForTwoOfThirteen) {
  DrawingSurface strip = MakeStrip();
  ProgressStrip(strip, 2, 13, "Grabber...");
  const QImage image = strip.Image().Image();

  EXPECT_EQ(PixelBounds(image, kGrey), QRect(QPoint(0, 0), QPoint(210, 12)));
  for (const QPoint p : {QPoint(0, 6), QPoint(210, 6), QPoint(100, 0), QPoint(100, 12)})
    EXPECT_EQ(image.pixel(p), kGrey.rgb()) << p.x() << "," << p.y();
  EXPECT_EQ(image.pixel(211, 6), kWhite.rgb());
  // Inside the border but left of the bar: the bar covers only the step from value - 1 to value,
  // not the whole way from zero.
  EXPECT_EQ(image.pixel(5, 6), kWhite.rgb());

  // Rows 2 to 10 leave one white row between the bar and the border lines at rows 0 and 12.
  EXPECT_EQ(PixelBounds(image, kBlue), QRect(QPoint(18, 2), QPoint(35, 10)));

  const QRect caption = CaptionBounds(image);
  ASSERT_FALSE(caption.isEmpty());
  EXPECT_NEAR(caption.center().x(), 228 / 2.0, 3.0);
  EXPECT_GE(caption.top(), 1);
  EXPECT_LE(caption.bottom(), 11);
  EXPECT_FALSE(strip.Visible());
}

// The blank strip belongs to the pair 0 of 100, not to value zero as such: 0 of 13 still gets a
// border up to 12 * 228 / 13, pixel 210.
TEST_F(ProgressStripTest, ValueZeroOfAnotherMaximumStillDrawsTheBorder) {
  DrawingSurface strip = MakeStrip();
  ProgressStrip(strip, 0, 13, QString());
  const QImage image = strip.Image().Image();
  EXPECT_EQ(image.pixel(100, 0), kGrey.rgb());
  EXPECT_EQ(image.pixel(210, 6), kGrey.rgb());
  // The bar runs backwards from step 1 to step 0, over the border's left edge.
  EXPECT_EQ(PixelBounds(image, kBlue), QRect(QPoint(0, 2), QPoint(18, 10)));
}

TEST_F(ProgressStripTest, TheObserverIsToldOfEveryCallWhileTheStripIsShown) {
  DrawingSurface strip = MakeStrip();
  std::vector<std::tuple<QString, int32_t, int32_t, bool>> told;
  SetProgressObserver([&](const QString& caption, int32_t value, int32_t maximum) {
    // Visibility is sampled inside the call, because the strip is hidden again once ProgressStrip
    // returns.
    told.emplace_back(caption, value, maximum, strip.Visible());
  });
  ProgressStrip(strip, 0, 100, "Please wait...Initialize.");
  ProgressStrip(strip, 3, 8, "Grabber...");
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], std::make_tuple(QString("Please wait...Initialize."), 0, 100, true));
  EXPECT_EQ(told[1], std::make_tuple(QString("Grabber..."), 3, 8, true));
  EXPECT_FALSE(strip.Visible());
}

TEST_F(ProgressStripTest, AZeroMaximumDoesNotBreakTheStrip) {
  DrawingSurface strip = MakeStrip();
  // The steps are fractions of the maximum, so zero is the edge case of that division. No pixels
  // are checked here, only that the call returns with the strip hidden and its width kept.
  ProgressStrip(strip, 1, 0, "Grabber...");
  EXPECT_FALSE(strip.Visible());
  EXPECT_EQ(strip.Image().Width(), 228);
}

}  // namespace
}  // namespace stillreel
