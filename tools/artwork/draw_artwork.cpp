// Draws the main window's artwork: the 500 x 280 backdrop (JPEG) and the
// program icon at 32 x 32 and 128 x 128 (PNG), each also at twice the size
// (backdrop@2x.jpg, icon32@2x.png, icon128@2x.png), and at 48 x 48 for the
// icon theme (icon48.png). Run by tools/make_artwork.sh; the results are
// committed under src/ui/resources/. data/stillreel.svg is the same emblem,
// drawn by hand in the same unit square: change both together.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>

namespace {

constexpr int kBackdropWidth = 500;
constexpr int kBackdropHeight = 280;
constexpr int kBandHeight = 46;  // the gradient band along the bottom edge
constexpr int kBackdropJpegQuality = 92;

const QColor kInk(52, 40, 96);           // title and emblem outline
const QColor kViolet(122, 104, 196);     // emblem body
const QColor kLightViolet(214, 206, 240);
const QColor kSubtitleGrey(110, 110, 122);
const QColor kCopyrightGrey(96, 92, 116);

// A film camera seen from the side, drawn into the unit square scaled to box:
// two reels on top, the body, and the lens hood to the right.
void DrawCameraEmblem(QPainter& painter, const QRectF& box, double outlineWidth) {
  painter.save();
  painter.translate(box.topLeft());
  painter.scale(box.width() / 100.0, box.height() / 100.0);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kInk, outlineWidth));

  painter.setBrush(kLightViolet);
  painter.drawEllipse(QPointF(28, 28), 17, 17);
  painter.drawEllipse(QPointF(60, 30), 14, 14);
  painter.setBrush(kInk);
  painter.drawEllipse(QPointF(28, 28), 4.5, 4.5);
  painter.drawEllipse(QPointF(60, 30), 4, 4);

  painter.setBrush(kViolet);
  painter.drawRoundedRect(QRectF(8, 46, 66, 40), 7, 7);

  QPainterPath lens;
  lens.moveTo(74, 58);
  lens.lineTo(96, 48);
  lens.lineTo(96, 84);
  lens.lineTo(74, 74);
  lens.closeSubpath();
  painter.drawPath(lens);

  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 200));
  painter.drawRoundedRect(QRectF(16, 54, 20, 8), 3, 3);
  painter.restore();
}

void DrawBottomBand(QPainter& painter) {
  const int top = kBackdropHeight - kBandHeight;
  QLinearGradient band(0, top, 0, kBackdropHeight);
  band.setColorAt(0.0, Qt::white);
  band.setColorAt(1.0, kLightViolet);
  painter.fillRect(QRect(0, top, kBackdropWidth, kBandHeight), band);
}

void DrawTitle(QPainter& painter) {
  QFont title(QStringLiteral("DejaVu Sans"));
  title.setPixelSize(34);
  title.setBold(true);
  title.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  painter.setFont(title);
  painter.setPen(kInk);
  painter.drawText(QPointF(22, 52), QStringLiteral("Stillreel"));

  QFont subtitle(QStringLiteral("DejaVu Sans"));
  subtitle.setPixelSize(12);
  painter.setFont(subtitle);
  painter.setPen(kSubtitleGrey);
  painter.drawText(QPointF(25, 72), QStringLiteral("stills and contact sheets from video"));

  painter.setPen(QPen(kViolet, 2));
  painter.drawLine(QPointF(25, 82), QPointF(120, 82));
}

void DrawCopyright(QPainter& painter) {
  QFont small(QStringLiteral("DejaVu Sans"));
  small.setPixelSize(9);
  painter.setFont(small);
  painter.setPen(kCopyrightGrey);
  const QRect line(0, kBackdropHeight - 16, kBackdropWidth - 10, 14);
  painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("\u00A9 2026 The Stillreel developers"));
}

// The same drawing at scale times the size, for screens of that many device
// pixels per pixel: drawn again, not enlarged, so it stays sharp.
QImage DrawBackdrop(int scale) {
  QImage image(kBackdropWidth * scale, kBackdropHeight * scale, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.scale(scale, scale);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  DrawBottomBand(painter);
  DrawTitle(painter);
  DrawCameraEmblem(painter, QRectF(22, 150, 96, 96), 3.0);
  DrawCopyright(painter);
  return image;
}

QImage DrawIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // A thicker outline at small sizes keeps the reels apart from the body.
  DrawCameraEmblem(painter, QRectF(0, 0, size, size), size >= 64 ? 3.0 : 4.5);
  return image;
}

bool Save(const QImage& image, const QString& path, const char* format, int quality) {
  if (image.save(path, format, quality)) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_artwork OUTPUT_FOLDER\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  bool ok = Save(DrawBackdrop(1), folder.filePath(QStringLiteral("backdrop.jpg")), "JPEG", kBackdropJpegQuality);
  ok = Save(DrawBackdrop(2), folder.filePath(QStringLiteral("backdrop@2x.jpg")), "JPEG", kBackdropJpegQuality) && ok;
  ok = Save(DrawIcon(32), folder.filePath(QStringLiteral("icon32.png")), "PNG", -1) && ok;
  ok = Save(DrawIcon(128), folder.filePath(QStringLiteral("icon128.png")), "PNG", -1) && ok;
  ok = Save(DrawIcon(48), folder.filePath(QStringLiteral("icon48.png")), "PNG", -1) && ok;
  // Qt's icons take a name@2x file beside a name as the same icon at twice the size.
  ok = Save(DrawIcon(64), folder.filePath(QStringLiteral("icon32@2x.png")), "PNG", -1) && ok;
  ok = Save(DrawIcon(256), folder.filePath(QStringLiteral("icon128@2x.png")), "PNG", -1) && ok;
  return ok ? 0 : 1;
}
