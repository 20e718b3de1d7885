// The window as a desktop user meets it: what a failed or cancelled job
// leaves on screen, the keyboard, a dropped file, the remembered folder and
// the caption of a long file name.
#include <gtest/gtest.h>

#include <QImage>

#include "window_fixture.h"

namespace stillreel {
namespace {

using test_support::FrmStillreelTest;

PictureObject Filled(const DrawingSurface& box, QColor colour) {
  QImage image(box.PixelWidth(), box.PixelHeight(), QImage::Format_RGB32);
  image.fill(colour);
  return PictureObject(image);
}

bool ShowsOnly(const DrawingSurface& box, QColor colour) {
  const QImage image = box.Image().Image();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != colour) return false;
  return !image.isNull();
}

// The preview never keeps a picture under the name of a file whose job failed.
TEST_F(FrmStillreelTest, AFailedJobClearsThePreviewAndASavedOneKeepsIt) {
  const struct {
    JobOutcome outcome;
    bool keepsPicture;
  } cases[] = {{JobOutcome::Saved, true}, {JobOutcome::Failed, false}, {JobOutcome::Cancelled, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    CurrentJob().InputPath = CurrentJob().OpenPath = "/v/b.mkv";
    CurrentJob().OutputPath = "/v/b.jpg";
    outcome = c.outcome;
    duringJob = [](DrawingSurface&, DrawingSurface& preview, DrawingSurface&) {
      preview.SetPicture(Filled(preview, Qt::red));
    };
    frmStillreel& w = MakeWindow();
    w.Preview().SetPicture(Filled(w.Preview(), Qt::blue));  // the previous video's sheet
    w.Load();
    EXPECT_EQ(ShowsOnly(w.Preview(), Qt::red), c.keepsPicture);
    EXPECT_EQ(ShowsOnly(w.Preview(), Qt::white), !c.keepsPicture);
  }
}

}  // namespace
}  // namespace stillreel
