// The window as built: its frame, the controls' places, stacking, colours and
// fonts, and the picture boxes following their surfaces.
#include <gtest/gtest.h>

#include <QImage>

#include "picture/picture_object.h"
#include "ui/window_layout.h"
#include "window_fixture.h"

namespace stillreel {
namespace {

using test_support::FrmStillreelTest;

TEST_F(FrmStillreelTest, WindowIsAFixedCaptionedFrameWithACloseButtonAndNoSizeButtons) {
  frmStillreel& w = MakeWindow();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Stillreel"));
  // Equal minimum and maximum sizes are what fix the size of the window.
  EXPECT_EQ(w.minimumSize(), QSize(500, 332));
  EXPECT_EQ(w.maximumSize(), QSize(500, 332));
  const Qt::WindowFlags flags = w.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(w.windowIcon().isNull());
  EXPECT_EQ(w.font().pixelSize(), 11);  // Verdana 8.25 pt at 96 dpi
  EXPECT_FALSE(w.font().bold());
}

TEST_F(FrmStillreelTest, ControlsSitAtTheirPixelRectangles) {
  MakeWindow();
  struct Case {
    const char* name;
    QRect pixels;
    const char* parent;
  };
  // Rectangles are relative to the parent; Picture1 starts at 0,0, so its children's numbers are
  // also window coordinates. The preview covers rows 26 to 184 and the strip starts at row 184, so
  // they share one row. Picture3 starts at row 360, below the window's 332 rows, and is therefore
  // out of sight.
  const Case cases[] = {
      {"PictureProgress", {252, 184, 228, 13}, "frmStillreel"},
      {"Command2", {372, 298, 101, 25}, "frmStillreel"},
      {"Command1", {266, 298, 101, 25}, "frmStillreel"},
      {"Picture3", {18, 360, 235, 147}, "frmStillreel"},
      {"picProgress", {0, 280, 500, 5}, "frmStillreel"},
      {"Picture2", {0, 280, 500, 9}, "frmStillreel"},
      {"Picture1", {0, 0, 500, 280}, "frmStillreel"},
      {"PicturePreview", {252, 26, 225, 159}, "Picture1"},
      {"Label1", {172, 208, 303, 39}, "Picture1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QWidget* control = window->findChild<QWidget*>(QString::fromLatin1(c.name));
    // Stops here on a missing control, since the next lines dereference the pointer.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->geometry(), c.pixels);
    EXPECT_EQ(control->parentWidget()->objectName(), QString::fromLatin1(c.parent));
  }
}

TEST_F(FrmStillreelTest, StackingPutsTheStripOnTopAndTheBackdropAtTheBottom) {
  MakeWindow();
  QStringList bottomToTop;
  // Qt keeps child widgets in stacking order, the last one on top. Only direct children are
  // listed, so the preview and the label inside Picture1 do not appear, and children that are not
  // widgets are skipped. The order matters where rectangles overlap: picProgress must come after
  // Picture2 to cover its upper five rows, and the strip after Picture1 to be seen at all.
  for (const QObject* child : window->children())
    if (child->isWidgetType()) bottomToTop << child->objectName();
  EXPECT_EQ(bottomToTop, (QStringList{"Picture1", "Picture2", "picProgress", "Picture3", "Command1", "Command2",
                                      "PictureProgress"}));
}

TEST_F(FrmStillreelTest, ButtonsAndCaptionHaveTheirTextsAndFonts) {
  MakeWindow();
  // Mnemonics: Alt+S and Alt+X; the ampersand only underlines its letter.
  EXPECT_EQ(Button("Command1")->text(), QStringLiteral("&Select"));
  EXPECT_EQ(Button("Command2")->text(), QStringLiteral("E&xit"));
  for (const char* name : {"Command1", "Command2"}) {
    EXPECT_TRUE(Button(name)->font().bold()) << name;
    EXPECT_EQ(Button(name)->font().pixelSize(), 11) << name;
  }
  EXPECT_EQ(Caption()->text(), QStringLiteral("-"));  // replaced at load
  EXPECT_EQ(Caption()->palette().color(QPalette::WindowText), QColor(64, 64, 64));
  EXPECT_FALSE(Caption()->autoFillBackground());  // transparent over the backdrop
}

TEST_F(FrmStillreelTest, JobSurfacesStartWithTheirSettings) {
  frmStillreel& w = MakeWindow();
  EXPECT_EQ(w.Strip().BackColor(), QColor(224, 224, 224));
  EXPECT_FALSE(w.Strip().Visible());
  // Asks isHidden and not isVisible: the window has not been shown yet, so isVisible would be
  // false whatever the strip's own setting.
  EXPECT_TRUE(Box("PictureProgress")->isHidden());
  EXPECT_DOUBLE_EQ(w.Strip().Font().pointSizeF(), 6.75);
  EXPECT_EQ(w.Preview().BackColor(), QColor(Qt::white));
  EXPECT_EQ(w.Canvas().BackColor(), layout::kButtonFace);
  EXPECT_EQ(w.Canvas().ForeColor(), QColor(Qt::white));
  EXPECT_TRUE(w.Canvas().Font().bold());
  EXPECT_DOUBLE_EQ(w.Canvas().Font().pointSizeF(), 8.25);
}

// What the window shows, read back from a rendering of it: the backdrop, the
// two bands beneath it and the face colour around the buttons.
TEST_F(FrmStillreelTest, RenderingShowsBackdropBandsAndFace) {
  MakeWindow();
  // grab paints the window into a pixmap without needing it on screen.
  const QImage shot = window->grab().toImage();
  // Also guards the coordinates below: on a scaled display the image would be larger and each of
  // them would hit another spot.
  ASSERT_EQ(shot.size(), QSize(500, 332));
  // Row 282 lies in both bands, picProgress with rows 280 to 284 and Picture2 with rows 280 to
  // 288, so its colour shows which one is on top. Row 287 belongs to Picture2 alone.
  EXPECT_EQ(QColor(shot.pixel(10, 282)), QColor(128, 128, 128));  // picProgress over Picture2
  EXPECT_EQ(QColor(shot.pixel(10, 287)), QColor(64, 64, 64));     // Picture2 below it
  EXPECT_EQ(QColor(shot.pixel(5, 320)), layout::kButtonFace);
  EXPECT_EQ(QColor(shot.pixel(400, 100)), QColor(Qt::white));  // the empty preview
  // The backdrop's title is dark ink in the top-left corner.
  bool inkInTitle = false;
  // Scans a single row and stops at the first dark pixel. It ends at column 199, well left of the
  // preview, which begins at 252.
  for (int x = 20; x < 200 && !inkInTitle; ++x) inkInTitle = qGray(shot.pixel(x, 40)) < 100;
  EXPECT_TRUE(inkInTitle);
}

TEST_F(FrmStillreelTest, PictureBoxesFollowTheirSurfaces) {
  frmStillreel& w = MakeWindow();
  // The picture has exactly the size of the box, 225 x 159, so a pixel in the middle shows its
  // colour directly.
  w.Preview().SetPicture(PictureObject::Filled(225, 159, qRgb(200, 0, 0)));
  EXPECT_EQ(QColor(Box("PicturePreview")->grab().toImage().pixel(100, 80)), QColor(200, 0, 0));

  // A surface takes its size in twips while the widget counts pixels, so 500 * kTwipsPerPixel must
  // come out as 500. The box grows with it from the 235 x 147 it was built with.
  w.Canvas().SetWidth(500 * kTwipsPerPixel);
  w.Canvas().SetHeight(470 * kTwipsPerPixel);
  EXPECT_EQ(Box("Picture3")->size(), QSize(500, 470));

  w.Strip().SetVisible(true);
  EXPECT_FALSE(Box("PictureProgress")->isHidden());
  w.Strip().SetVisible(false);
  EXPECT_TRUE(Box("PictureProgress")->isHidden());
}

}  // namespace
}  // namespace stillreel
