#include "surface/progress_strip.h"

#include <utility>

#include "surface/drawing_surface.h"

namespace stillreel {
namespace {

const QColor kStripWhite(255, 255, 255);
const QColor kBorderGrey(128, 128, 128);
const QColor kBarBlue(128, 128, 255);
const QColor kCaptionBlack(0, 0, 0);
constexpr double kCaptionPoints = 7;

ProgressObserver& Observer() {
  static ProgressObserver observer;
  return observer;
}

// The border spans the whole strip; the bar runs from step 1 to the value,
// two pixels in from the top and bottom edges.
void DrawBorderAndBar(DrawingSurface& strip, int32_t value) {
  const double right = strip.ScaleWidth() - 1, bottom = strip.ScaleHeight() - 1;
  strip.Line(0, 0, right, bottom, kBorderGrey, false);
  strip.Line(1, 2, value, strip.ScaleHeight() - 3, kBarBlue, true);
}

void DrawCaption(DrawingSurface& strip, const QString& caption) {
  strip.SetFontSize(kCaptionPoints);
  strip.SetForeColor(kCaptionBlack);
  strip.SetCurrentX((strip.ScaleWidth() - strip.TextWidth(caption)) / 2);
  strip.SetCurrentY((strip.ScaleHeight() - strip.TextHeight(caption)) / 2);
  strip.Print(caption);
}

}  // namespace

void ProgressStrip(DrawingSurface& strip, int32_t value, int32_t maximum, const QString& caption) {
  strip.Cls();
  strip.SetVisible(true);
  strip.SetScaleWidth(maximum);  // a maximum of 0 or less leaves the unit as it was
  strip.SetBackColor(kStripWhite);
  if (!(value == 0 && maximum == kCaptionOnlyMaximum)) DrawBorderAndBar(strip, value);
  if (!caption.isEmpty()) DrawCaption(strip, caption);
  strip.Refresh();
  if (Observer()) Observer()(caption, value, maximum);
  YieldToEvents();
  strip.SetVisible(false);
}

void SetProgressObserver(ProgressObserver observer) { Observer() = std::move(observer); }

}  // namespace stillreel
