/*
 * Picks, builds and measures the fonts that the surfaces draw with. Measuring goes through a
 * one-pixel image carrying the same resolution that SetTextResolution gives the bitmaps, so
 * measured and drawn sizes agree. Family lookups are remembered for the life of the process.
 */
#include "surface/surface_font.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>

#include <map>

namespace stillreel {
namespace {

constexpr double kMetresPerInch = 0.0254;

// A tiny image that only lends its resolution to font metrics.
const QImage& MeasuringDevice() {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    SetTextResolution(image);
    return image;
  }();
  return device;
}

}  // namespace

// The cast is null both with no application object and with a plain QCoreApplication, which has no
// fonts.
bool FontsAvailable() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

QString ResolveFontFamily(const QString& requested) {
  // Looking a family up walks the font database; the surfaces ask for the same few names over and over.
  static std::map<QString, QString> resolved;
  const auto found = resolved.find(requested);
  if (found != resolved.end()) return found->second;
  QString family = requested;
  if (!QFontDatabase::hasFamily(requested) && QFontDatabase::hasFamily(QString::fromLatin1(kFallbackFontFamily)))
    family = QString::fromLatin1(kFallbackFontFamily);
  // The fallback answer is kept as well, so a family installed while the program runs is not
  // noticed.
  resolved.emplace(requested, family);
  return family;
}

QFont MakeSurfaceFont(const QString& family, double points, bool bold) {
  QFont font(family);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

QFontMetricsF MetricsAt96Dpi(const QFont& font) { return QFontMetricsF(font, &MeasuringDevice()); }

namespace {

bool DrawsNothingOfItsOwn(char32_t character) {
  // Variation selectors are classed as marks, which the category switch below does not catch,
  // hence the explicit ranges.
  if ((character >= 0xFE00 && character <= 0xFE0F) || (character >= 0xE0100 && character <= 0xE01EF)) return true;
  switch (QChar::category(character)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::u32string CharactersWithoutGlyph(const QFont& font, const QString& text) {
  std::u32string missing;
  if (!FontsAvailable()) return missing;
  const QFontMetricsF metrics = MetricsAt96Dpi(font);
  // Going through UCS-4 joins surrogate pairs, so characters above 0xFFFF are tested whole.
  for (const char32_t character : text.toUcs4()) {
    if (!DrawsNothingOfItsOwn(character) && !metrics.inFontUcs4(character)) missing += character;
  }
  return missing;
}

void SetTextResolution(QImage& image) {
  // 96 / 0.0254 is 3779.53, rounded to 3780 dots per metre.
  const int dotsPerMetre = qRound(kTextDotsPerInch / kMetresPerInch);
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
}

}  // namespace stillreel
