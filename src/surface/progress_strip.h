#pragma once
#include <cstdint>
#include <functional>
#include <QString>

namespace stillreel {

class DrawingSurface;

// Value 0 of this maximum shows the caption alone, as the window's load handler
// prepares the strip.
inline constexpr int32_t kCaptionOnlyMaximum = 100;

// Redraws the strip: a caption and, unless value 0 of kCaptionOnlyMaximum, a
// border and a bar of value steps out of maximum; shows it, yields once and
// hides it again.
void ProgressStrip(DrawingSurface& strip, int32_t value, int32_t maximum, const QString& caption);

// Told of every ProgressStrip call (caption, value, maximum) before it yields;
// a headless run uses it to show the stage on a terminal. Empty: nobody told.
using ProgressObserver = std::function<void(const QString& caption, int32_t value, int32_t maximum)>;
void SetProgressObserver(ProgressObserver observer);

}  // namespace stillreel
