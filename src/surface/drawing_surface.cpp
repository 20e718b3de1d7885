/*
 * Keeps a drawing in memory and paints text, pictures and rectangles onto it, each call opening
 * its own short-lived painter. Horizontal positions arrive in box units and are multiplied by
 * PixelsPerUnitX, while vertical ones are pixels throughout. Print, PaintPicture, Line and Cls
 * alter the bitmap silently; the listener hears of it through Refresh or a change of size,
 * background, visibility or picture. A null bitmap stands for an empty surface, which the drawing
 * calls skip. The event yield at the end counts its nesting, so other code can tell that it is
 * running inside one.
 */
#include "surface/drawing_surface.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/numbers.h"
#include "common/picture_limits.h"
#include "surface/surface_font.h"

namespace stillreel {
namespace {

constexpr double kDefaultFontPoints = 8.25;
// Far outside any bitmap, yet safely inside the range of int after rounding.
constexpr double kCoordinateLimit = 1e9;

// A bitmap may have a zero side (it is then empty), never a negative one or
// one past the picture limits.
bool UsableSize(int width, int height) {
  // Tested before the zero case, so 0 by -5 is refused while 0 by 5 counts as empty.
  if (width < 0 || height < 0) return false;
  return width == 0 || height == 0 || PictureSizeFits(width, height);
}

QImage NewBitmap(int width, int height, const QColor& fill) {
  if (width == 0 || height == 0) return QImage();
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return image;
  // Must come before any painter opens on the image, since point sizes are scaled by the
  // resolution of the device painted on.
  SetTextResolution(image);
  image.fill(fill);
  return image;
}

int ToPixel(double value) {
  // std::clamp would pass a NaN through, and converting that to int is undefined.
  if (std::isnan(value)) return 0;
  return static_cast<int>(RoundHalfEven(std::clamp(value, -kCoordinateLimit, kCoordinateLimit)));
}

}  // namespace

DrawingSurface::DrawingSurface(int widthPixels, int heightPixels, QColor backColor)
    : backColor_(backColor), fontName_(QString::fromLatin1(kLayoutFontFamily)), fontPoints_(kDefaultFontPoints) {
  // A refused size leaves the bitmap null, so the surface starts out as 0 by 0.
  if (UsableSize(widthPixels, heightPixels)) image_ = NewBitmap(widthPixels, heightPixels, backColor_);
}

// Tells no listener, so callers follow it with Changed or Refresh. The text position, font and
// scale stay as they were.
void DrawingSurface::Cls() {
  if (image_.isNull()) return;
  image_.fill(backColor_);
  if (!picture_.IsEmpty()) {
    QPainter painter(&image_);
    painter.drawImage(0, 0, picture_.Image());
  }
}

void DrawingSurface::SetBackColor(QColor colour) {
  backColor_ = colour;
  Cls();
  Changed();
}

QColor DrawingSurface::BackColor() const { return backColor_; }

// Dividing as double keeps the fraction for the rounding: 100 twips are 6.67 pixels, which become
// 7, and Width then reports 105.
void DrawingSurface::SetWidth(int twips) { Resize(ToPixel(twips / double(kTwipsPerPixel)), PixelHeight()); }
void DrawingSurface::SetHeight(int twips) { Resize(PixelWidth(), ToPixel(twips / double(kTwipsPerPixel))); }
int DrawingSurface::Width() const { return PixelWidth() * kTwipsPerPixel; }
int DrawingSurface::Height() const { return PixelHeight() * kTwipsPerPixel; }
int DrawingSurface::PixelWidth() const { return image_.width(); }
int DrawingSurface::PixelHeight() const { return image_.height(); }

// The toolkit refuses an impossible size; the box then keeps the one it has.
// What was drawn stays at the top left, and new area shows the background.
void DrawingSurface::Resize(int widthPixels, int heightPixels) {
  if (!UsableSize(widthPixels, heightPixels)) return;
  if (widthPixels == PixelWidth() && heightPixels == PixelHeight()) return;
  QImage resized = NewBitmap(widthPixels, heightPixels, backColor_);
  if (!resized.isNull() && !image_.isNull()) {
    // The painter lives in this block so that it has finished before the image is moved.
    QPainter painter(&resized);
    painter.drawImage(0, 0, image_);
  }
  image_ = std::move(resized);
  Changed();
}

// A zero or negative unit count would make every position infinite; the scale
// is kept as it was instead.
void DrawingSurface::SetScaleWidth(double units) {
  if (units > 0) scaleUnits_ = units;
}

double DrawingSurface::ScaleWidth() const { return scaleUnits_ > 0 ? scaleUnits_ : PixelWidth(); }
double DrawingSurface::ScaleHeight() const { return PixelHeight(); }

// Worked out from the current width, so a resize changes the factor. A 200-pixel surface with 100
// units gives 2, and x = 30 lands on pixel 60. An empty surface gives 1 rather than 0, because
// TextWidth divides by it.
double DrawingSurface::PixelsPerUnitX() const {
  if (scaleUnits_ <= 0 || PixelWidth() == 0) return 1.0;
  return PixelWidth() / scaleUnits_;
}

void DrawingSurface::SetFontName(const QString& name) { fontName_ = name; }
void DrawingSurface::SetFontSize(double points) {
  if (points > 0) fontPoints_ = points;
}
void DrawingSurface::SetFontBold(bool bold) { fontBold_ = bold; }

// The family is resolved at each use, so fontName_ keeps the name that was asked for.
QFont DrawingSurface::Font() const {
  if (!FontsAvailable()) return QFont();
  return MakeSurfaceFont(ResolveFontFamily(fontName_), fontPoints_, fontBold_);
}

void DrawingSurface::SetForeColor(QColor colour) { foreColor_ = colour; }
QColor DrawingSurface::ForeColor() const { return foreColor_; }

void DrawingSurface::SetCurrentX(double x) { currentX_ = x; }
void DrawingSurface::SetCurrentY(double y) { currentY_ = y; }
double DrawingSurface::CurrentX() const { return currentX_; }
double DrawingSurface::CurrentY() const { return currentY_; }

void DrawingSurface::Print(const QString& text) {
  if (!FontsAvailable()) return;
  const QFont font = Font();
  if (!image_.isNull() && !text.isEmpty()) {
    const double left = currentX_ * PixelsPerUnitX();
    // drawText takes the baseline, not the top of the line, so the ascent is added: a top of 10
    // with an ascent of 11 draws at 21.
    const double baseline = currentY_ + MetricsAt96Dpi(font).ascent();
    QPainter painter(&image_);
    painter.setFont(font);
    painter.setPen(foreColor_);
    painter.drawText(QPointF(left, baseline), text);
  }
  // Runs for empty text and for an empty surface too, so printing an empty string still advances
  // one line.
  currentX_ = 0;
  currentY_ += TextHeight(text);
}

double DrawingSurface::TextWidth(const QString& text) const {
  if (!FontsAvailable()) return 0;
  // Converted back to box units so that callers can combine it with ScaleWidth, as the centring of
  // the strip's caption does: 50 pixels at 2 per unit are 25.
  return MetricsAt96Dpi(Font()).horizontalAdvance(text) / PixelsPerUnitX();
}

// The height of one line of the font, whatever the text holds.
double DrawingSurface::TextHeight(const QString&) const {
  if (!FontsAvailable()) return 0;
  return MetricsAt96Dpi(Font()).height();
}

void DrawingSurface::PaintPicture(const PictureObject& picture, double x, double y, double w, double h) {
  if (picture.IsEmpty() || image_.isNull()) return;
  const double unit = PixelsPerUnitX();
  // Position and size are rounded separately, so the right edge can differ by a pixel from the
  // rounded sum: x = 10.4 and w = 10.4 end at 20, not 21.
  const QRect target(ToPixel(x * unit), ToPixel(y), ToPixel(w * unit), ToPixel(h));
  if (target.width() <= 0 || target.height() <= 0) return;
  QPainter painter(&image_);
  // At equal size the pixels are copied one to one, with no resampling.
  if (target.size() == picture.Image().size()) {
    painter.drawImage(target.topLeft(), picture.Image());
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture.Image());
  }
}

void DrawingSurface::Line(double x1, double y1, double x2, double y2, QColor colour, bool filled) {
  if (image_.isNull()) return;
  const double unit = PixelsPerUnitX();
  // Sorting the ends lets callers give the two corners in either order.
  const int left = ToPixel(std::min(x1, x2) * unit), right = ToPixel(std::max(x1, x2) * unit);
  const int top = ToPixel(std::min(y1, y2)), bottom = ToPixel(std::max(y1, y2));
  const QRect box(QPoint(left, top), QPoint(right, bottom));  // QRect's corners are both inside it
  QPainter painter(&image_);
  if (filled) {
    painter.fillRect(box, colour);
    return;
  }
  // The outline is four fills one pixel thick, kept inside the box. The corner pixels are painted
  // twice, which shows only with a translucent colour.
  painter.fillRect(QRect(QPoint(left, top), QPoint(right, top)), colour);
  painter.fillRect(QRect(QPoint(left, bottom), QPoint(right, bottom)), colour);
  painter.fillRect(QRect(QPoint(left, top), QPoint(left, bottom)), colour);
  painter.fillRect(QRect(QPoint(right, top), QPoint(right, bottom)), colour);
}

void DrawingSurface::Refresh() { Changed(); }

void DrawingSurface::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed();
}

bool DrawingSurface::Visible() const { return visible_; }

void DrawingSurface::SetPicture(const PictureObject& picture) {
  picture_ = picture;
  // The old source no longer matches the new picture, so SetFittedFrom has to be called after
  // SetPicture, not before.
  fittedFrom_ = PictureObject{};
  Cls();
  Changed();
}

const PictureObject& DrawingSurface::Picture() const { return picture_; }

void DrawingSurface::SetFittedFrom(const PictureObject& whole) { fittedFrom_ = whole; }

const PictureObject& DrawingSurface::FittedFrom() const { return fittedFrom_; }

// A shallow copy: later drawing detaches the surface's bitmap, so the picture handed out does not change.
PictureObject DrawingSurface::Image() const { return PictureObject(image_); }

void DrawingSurface::SetChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

void DrawingSurface::Changed() const {
  if (listener_) listener_();
}

namespace {
// A count rather than a flag: when a handler yields again, the inner return takes it from 2 to 1
// and the outer call still reads as inside.
int g_yieldDepth = 0;  // the user-interface thread's nested YieldToEvents calls
}  // namespace

void YieldToEvents() {
  if (!QCoreApplication::instance()) return;
  ++g_yieldDepth;
  QCoreApplication::processEvents();
  --g_yieldDepth;
}

bool InsideYieldToEvents() { return g_yieldDepth > 0; }

}  // namespace stillreel
