#pragma once
// Fonts for the drawing surfaces. The layouts were drawn for Verdana; where it
// is not installed, DejaVu Sans (always present through fonts-dejavu-core)
// stands in, found through the desktop's font configuration. Text is measured
// and drawn at 96 dots per inch whatever the display, so that a point size
// gives the same pixel size on every machine.
#include <QFont>
#include <QFontMetricsF>
#include <QString>

namespace stillreel {

// The family the window, the sheet and the surfaces were laid out for.
inline constexpr const char* kLayoutFontFamily = "Verdana";
inline constexpr int kTextDotsPerInch = 96;
inline constexpr const char* kFallbackFontFamily = "DejaVu Sans";

// Fonts can only be looked up once a QGuiApplication exists; without one the
// surfaces measure text as empty and draw none.
bool FontsAvailable();

// The requested family when it is installed, else the fallback family when
// that is, else the requested name left for the font configuration to match.
QString ResolveFontFamily(const QString& requested);

QFont MakeSurfaceFont(const QString& family, double points, bool bold);

// Metrics of the font as laid out at kTextDotsPerInch.
QFontMetricsF MetricsAt96Dpi(const QFont& font);

// Sets the image's resolution to kTextDotsPerInch, so painters on it scale
// point sizes as MetricsAt96Dpi measures them.
void SetTextResolution(class QImage& image);

}  // namespace stillreel
