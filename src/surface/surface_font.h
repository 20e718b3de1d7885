#pragma once
// Fonts for the drawing surfaces. The layouts were drawn for Verdana; where it
// is not installed, DejaVu Sans (always present through fonts-dejavu-core)
// stands in, found through the desktop's font configuration. Text is measured
// and drawn at 96 dots per inch whatever the display, so that a point size
// gives the same pixel size on every machine.
#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <string>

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

// The characters of the text, in order and each time it occurs, that neither
// the font nor any fallback font the font configuration offers for it has a
// glyph for: drawn, they come out as empty boxes. Blanks, controls and format
// characters (joiners, direction marks) and variation selectors draw nothing
// of their own and are not asked for. Without fonts (no QGuiApplication)
// there is nothing to tell and the list is empty.
std::u32string CharactersWithoutGlyph(const QFont& font, const QString& text);

// Sets the image's resolution to kTextDotsPerInch, so painters on it scale
// point sizes as MetricsAt96Dpi measures them.
void SetTextResolution(class QImage& image);

}  // namespace stillreel
