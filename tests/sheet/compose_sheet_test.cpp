#include "sheet/compose_sheet.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "sheet/sheet_layout.h"
#include "sheet/sheet_style.h"
#include "surface/drawing_surface.h"
#include "support/gui_application.h"
#include "support/pixel_bounds.h"
#include "support/whole_sheet.h"
#include "surface/progress_strip.h"

namespace stillreel {
namespace {

constexpr int kEmptySlot = 4;  // the middle cell of a 3 x 3 grid
const QRgb kBack = kSheetBackColor.rgb();
const QRgb kWhite = qRgb(255, 255, 255);

QRgb SlotColour(int slot) { return qRgb(20 + 20 * slot, 200 - 15 * slot, 90); }

// A 3 x 3 sheet of 160 x 120 solid thumbnails, one slot empty, cells 30 s
// apart in a minute-long video (or without any times).
struct SheetRun {
  std::vector<PictureObject> thumbnails;
  std::vector<std::optional<int32_t>> times;
  std::vector<PictureObject>* given = &thumbnails;  // what the sheet is given
  SheetInput input;
  DrawingSurface canvas{18, 147, QColor(255, 0, 0)};
  DrawingSurface strip{228, 13, QColor(224, 224, 224)};

  explicit SheetRun(bool timed = true, int columns = 3, int rows = 3, int width = 160, int height = 120) {
    const int cells = std::max(0, columns * rows);
    for (int slot = 0; slot < cells; ++slot) {
      thumbnails.push_back(slot == kEmptySlot ? PictureObject() : PictureObject::Filled(width, height, SlotColour(slot)));
      times.push_back(30000 * (slot + 1));
    }
    input = {columns, rows, width, height, "/media/clips/A long file name.mkv", 1920, 1080,
             timed ? std::optional<int32_t>(60000) : std::nullopt};
  }
  QImage Compose() {
    test_support::ComposeWholeSheet(canvas, input, given, &times, strip);
    return canvas.Image().Image();
  }
};

// The cell of a slot of a 3-column sheet, counted out by hand: a 5-pixel gap
// left of and above every cell, the first row under the 90-pixel header.
QRect CellRect(int slot, int width = 160, int height = 120) {
  const int column = slot % 3, row = slot / 3;
  return QRect(5 + column * (width + 5), 90 + 5 + row * (height + 5), width, height);
}

using test_support::PixelBounds;

class SheetPainterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test_support::EnsureGuiApplication(); }
  void TearDown() override { SetProgressObserver(nullptr); }
};

TEST_F(SheetPainterTest, TheSheetHasExactlyTheFormulaSize) {
  struct Case {
    int columns, rows, width, height, sheetWidth, sheetHeight;
  } cases[] = {{3, 3, 160, 120, 500, 470}, {1, 2, 80, 60, 90, 225}, {0, 0, 160, 120, 5, 95}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << "x" << c.rows);
    SheetRun run(25, c.columns, c.rows, c.width, c.height);
    const QImage sheet = run.Compose();
    EXPECT_EQ(sheet.size(), QSize(c.sheetWidth, c.sheetHeight));
    EXPECT_EQ(run.canvas.Width(), c.sheetWidth * kTwipsPerPixel);
  }
}

TEST_F(SheetPainterTest, ThumbnailsCoverTheirCellsAndTheGapsShowTheBackground) {
  SheetRun run;
  const QImage sheet = run.Compose();
  for (int y = int(kSheetHeaderHeight); y < sheet.height(); ++y)
    for (int x = 0; x < sheet.width(); ++x) {
      bool inCell = false;
      for (int slot = 0; slot < 9; ++slot) inCell = inCell || CellRect(slot).contains(x, y);
      if (!inCell) {
        ASSERT_EQ(sheet.pixel(x, y), kBack) << "gap pixel " << x << "," << y;
      }
    }
  for (int slot = 0; slot < 9; ++slot) {
    if (slot == kEmptySlot) continue;
    SCOPED_TRACE(slot);
    const QRect cell = CellRect(slot);
    EXPECT_EQ(PixelBounds(sheet, sheet.rect(), [&](QRgb p) { return p == SlotColour(slot); }), cell);
    // Away from the label in the top-left corner, the cell is the thumbnail alone.
    const QRect unlabelled(cell.left(), cell.top() + 20, cell.width(), cell.height() - 20);
    EXPECT_TRUE(PixelBounds(sheet, unlabelled, [&](QRgb p) { return p != SlotColour(slot); }).isEmpty());
  }
}

TEST_F(SheetPainterTest, AnEmptySlotKeepsTheBackgroundButGetsItsLabel) {
  SheetRun run;
  const QImage sheet = run.Compose();
  const QRect cell = CellRect(kEmptySlot);
  const QRect unlabelled(cell.left(), cell.top() + 20, cell.width(), cell.height() - 20);
  EXPECT_TRUE(PixelBounds(sheet, unlabelled, [](QRgb p) { return p != kBack; }).isEmpty());
  EXPECT_FALSE(PixelBounds(sheet, cell, [](QRgb p) { return p == kWhite; }).isEmpty());
}

// The white face starts at (x + 2, y + 2); its dark shadow one pixel further.
TEST_F(SheetPainterTest, LabelsLieJustInsideEachCellsTopLeftCorner) {
  SheetRun run;
  const QImage sheet = run.Compose();
  for (int slot = 0; slot < 9; ++slot) {
    SCOPED_TRACE(slot);
    const QRect cell = CellRect(slot);
    const QRect white = PixelBounds(sheet, cell, [](QRgb p) { return p == kWhite; });
    ASSERT_FALSE(white.isEmpty());
    EXPECT_GE(white.left(), cell.left() + 2);
    EXPECT_GE(white.top(), cell.top() + 2);
    EXPECT_LE(white.left(), cell.left() + 4);
    EXPECT_LE(white.top(), cell.top() + 5);
    EXPECT_LT(white.bottom(), cell.top() + 16);
    const QRect shadow = PixelBounds(sheet, cell, [](QRgb p) { return qRed(p) < 100 && qRed(p) == qBlue(p); });
    ASSERT_FALSE(shadow.isEmpty());
    EXPECT_GE(shadow.left(), white.left());
    EXPECT_GE(shadow.top(), white.top());
  }
}

bool IsGreyInk(QRgb p) { return p != kBack && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p); }

TEST_F(SheetPainterTest, HeaderTextIsDarkGreyFromYFifteenDown) {
  SheetRun run;
  const QImage sheet = run.Compose();
  const QRect band(0, 0, sheet.width(), int(kSheetHeaderHeight));
  const QRect ink = PixelBounds(sheet, band, [](QRgb p) { return p != kBack; });
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.top(), kHeaderTextTop);
  EXPECT_GE(ink.left(), kHeaderTextLeft);
  EXPECT_LT(ink.bottom(), int(kSheetHeaderHeight) - kSheetGap);
  EXPECT_EQ(PixelBounds(sheet, band, [](QRgb p) { return p != kBack && !IsGreyInk(p); }), QRect());
  EXPECT_FALSE(PixelBounds(sheet, band, [](QRgb p) { return qRed(p) <= 100; }).isEmpty());
}

TEST_F(SheetPainterTest, WithoutTimesTheResolutionLineAndLabelsAreLeftOut) {
  SheetRun timed(true), untimed(false);
  const QImage withTimes = timed.Compose(), withoutTimes = untimed.Compose();
  // Rows of ink in the header: line 2's rows are blank without times, every other row is the same.
  std::vector<int> differing;
  for (int y = 0; y < int(kSheetHeaderHeight); ++y)
    if (std::memcmp(withTimes.constScanLine(y), withoutTimes.constScanLine(y), withTimes.bytesPerLine()) != 0)
      differing.push_back(y);
  ASSERT_FALSE(differing.empty());
  for (int y : differing)
    EXPECT_TRUE(PixelBounds(withoutTimes, QRect(0, y, withoutTimes.width(), 1), IsGreyInk).isEmpty()) << y;
  EXPECT_LE(differing.back() - differing.front(), 14);  // one small line, not a shift of the lines below

  for (int slot = 0; slot < 9; ++slot) {
    const QRgb expected = slot == kEmptySlot ? kBack : SlotColour(slot);
    EXPECT_EQ(PixelBounds(withoutTimes, CellRect(slot), [&](QRgb p) { return p != expected; }), QRect()) << slot;
  }
}

TEST_F(SheetPainterTest, EachThumbnailIsReleasedBeforeTheStripReportsItsCell) {
  SheetRun run;
  struct Report {
    QString caption;
    int32_t value, maximum;
    bool thisCellReleased, nextCellKept;
  };
  std::vector<Report> reports;
  SetProgressObserver([&](const QString& caption, int32_t value, int32_t maximum) {
    const size_t cell = reports.size();
    const bool nextKept = cell + 1 >= run.thumbnails.size() || cell + 1 == kEmptySlot ||
                          !run.thumbnails[cell + 1].IsEmpty();
    reports.push_back({caption, value, maximum, run.thumbnails[cell].IsEmpty(), nextKept});
  });
  run.Compose();
  ASSERT_EQ(reports.size(), 9u);
  for (int j = 1; j <= 9; ++j) {
    const Report& r = reports[j - 1];
    EXPECT_EQ(r.caption, "Create thumbnails...");
    EXPECT_EQ(r.value, j + 2);
    EXPECT_EQ(r.maximum, 13);
    EXPECT_TRUE(r.thisCellReleased) << j;
    EXPECT_TRUE(r.nextCellKept) << j;
  }
}

TEST_F(SheetPainterTest, TextWiderThanTheSheetIsCutAtItsEdge) {
  SheetRun run(true, 1, 2, 80, 60);
  const QImage sheet = run.Compose();
  ASSERT_EQ(sheet.size(), QSize(90, 225));
  const QRect lastColumn(89, 0, 1, int(kSheetHeaderHeight));
  EXPECT_FALSE(PixelBounds(sheet, lastColumn, IsGreyInk).isEmpty());
}

// Odd inputs draw what they can and never crash: counts below zero, slots and
// times missing, and a canvas left from an earlier, larger run.
TEST_F(SheetPainterTest, OddInputsDoNotCrash) {
  SheetRun negative(true, -1, 3);
  negative.Compose();

  SheetRun bothNegative(true, -2, -2);
  bothNegative.given = nullptr;
  bothNegative.Compose();

  SheetRun missing;
  missing.thumbnails.resize(2);
  missing.times.clear();
  const QImage sheet = missing.Compose();
  EXPECT_EQ(sheet.size(), QSize(500, 470));
  EXPECT_EQ(sheet.pixel(CellRect(8).center()), kBack);

  SheetRun reused(true, 1, 1);
  reused.canvas.SetWidth(900 * kTwipsPerPixel);
  reused.canvas.Line(0, 0, 899, 146, Qt::red, true);
  const QImage small = reused.Compose();
  EXPECT_EQ(small.size(), QSize(170, 220));
  EXPECT_EQ(PixelBounds(small, small.rect(), [](QRgb p) { return p == qRgb(255, 0, 0); }), QRect());
}

}  // namespace
}  // namespace stillreel

namespace stillreel {
namespace {

// Cells painted one by one as they arrive, with the strip's reports after
// them all, make the sheet and the reports of cells reported as painted.
TEST_F(SheetPainterTest, CellsPaintedAsTheyArriveMakeTheSameSheetAndReports) {
  for (const bool timed : {true, false}) {
    SheetRun whole(timed), painted(timed);
    std::vector<std::pair<int32_t, int32_t>> wholeReports, paintedReports;
    SetProgressObserver([&](const QString&, int32_t value, int32_t maximum) { wholeReports.push_back({value, maximum}); });
    const QImage expected = whole.Compose();
    SetProgressObserver(
        [&](const QString&, int32_t value, int32_t maximum) { paintedReports.push_back({value, maximum}); });
    SheetPainter painter(painted.canvas, painted.input);
    ASSERT_TRUE(painter.Begin());
    for (size_t slot = 0; slot < painted.thumbnails.size(); ++slot) {
      painter.PaintCell(slot, &painted.thumbnails[slot], painted.times[slot]);
      EXPECT_TRUE(painted.thumbnails[slot].IsEmpty()) << slot;  // released once drawn
    }
    EXPECT_TRUE(paintedReports.empty());
    for (size_t slot = 0; slot < painted.thumbnails.size(); ++slot) painter.ReportCell(slot, painted.strip);
    EXPECT_EQ(painted.canvas.Image().Image(), expected) << timed;
    EXPECT_EQ(paintedReports, wholeReports);
  }
}

}  // namespace
}  // namespace stillreel
