#pragma once
#include <cstdint>
#include <QString>

namespace stillreel {

class DrawingSurface;

// Redraws the strip: a caption and, unless value 0 of 100, a border and a bar
// of value steps out of maximum; shows it, yields once and hides it again.
void ProgressStrip(DrawingSurface& strip, int32_t value, int32_t maximum, const QString& caption);

}  // namespace stillreel
