#include "ui/window_layout.h"

#include <cmath>

#include "surface/surface_font.h"

namespace stillreel::layout {

QFont WidgetFont(const QString& family, double points, bool bold) {
  QFont font(ResolveFontFamily(family));
  font.setStyleHint(QFont::SansSerif);
  // Pixels, not points: the controls are laid out in pixels, and the display's
  // own density must not make the text outgrow them.
  font.setPixelSize(static_cast<int>(std::lround(points * kDesignDotsPerInch / kPointsPerInch)));
  font.setBold(bold);
  return font;
}

}  // namespace stillreel::layout
