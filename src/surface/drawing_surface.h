#pragma once
// A picture box used as a drawing surface, with no window: a persistent QImage
// of the inner size and the drawing state around it. The progress strip, the
// sheet canvas and the preview are DrawingSurfaces; a widget of the main window
// only shows one (it listens for changes and paints Image()).
//
// Units: the outer size is in twips, 15 per pixel, whatever the display; the
// box has no border, so the inner size equals the outer size. The scale is one
// pixel per unit on both axes until SetScaleWidth redefines the horizontal unit.
// Text is laid out at 96 dots per inch, so a point size gives the pixel size
// the layouts assume.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <functional>

#include "picture/picture_object.h"

namespace stillreel {

inline constexpr int kTwipsPerPixel = 15;

class DrawingSurface {
 public:
  // A surface of the inner size in pixels, on the background colour.
  DrawingSurface(int widthPixels, int heightPixels, QColor backColor);

  // The persistent drawing cleared to the background colour (and the picture, if one is set).
  void Cls();
  // Repaints the whole box in the new colour; earlier drawing is gone.
  void SetBackColor(QColor colour);
  QColor BackColor() const;

  // Outer size in twips; the persistent bitmap follows the new inner size.
  void SetWidth(int twips);
  void SetHeight(int twips);
  int Width() const;
  int Height() const;
  int PixelWidth() const;
  int PixelHeight() const;

  // The inner width now measures that many horizontal units.
  void SetScaleWidth(double units);
  double ScaleWidth() const;
  double ScaleHeight() const;

  void SetFontName(const QString& name);
  void SetFontSize(double points);
  void SetFontBold(bool bold);
  QFont Font() const;
  void SetForeColor(QColor colour);
  QColor ForeColor() const;

  // Top-left corner of the next printed text, in the box's units.
  void SetCurrentX(double x);
  void SetCurrentY(double y);
  double CurrentX() const;
  double CurrentY() const;

  // Draws the text at the current position in the text colour and font, with
  // no background behind the glyphs; the current position moves to the start
  // of the next line, as printing a line does.
  void Print(const QString& text);
  double TextWidth(const QString& text) const;
  double TextHeight(const QString& text) const;

  // Draws the whole picture scaled into the rectangle (box units).
  void PaintPicture(const PictureObject& picture, double x, double y, double w, double h);
  // An outline or filled rectangle between the two corners, both included.
  void Line(double x1, double y1, double x2, double y2, QColor colour, bool filled);

  // Shows the persistent drawing on screen now (tells the listener).
  void Refresh();
  void SetVisible(bool visible);
  bool Visible() const;

  // Shows a picture in the box: it becomes the box's background picture and
  // the persistent drawing starts from it. Callers pass one of the inner size.
  void SetPicture(const PictureObject& picture);
  const PictureObject& Picture() const;
  // The whole picture the box's picture was fitted from, when whoever set it
  // keeps it there (the preview does), so that a screen of several device
  // pixels a pixel can be given a sharp fit of it; empty otherwise. A new
  // picture forgets it.
  void SetFittedFrom(const PictureObject& whole);
  const PictureObject& FittedFrom() const;
  // The persistent bitmap as a picture of the inner size.
  PictureObject Image() const;

  // Called whenever what the box shows changes (Refresh, visibility, picture,
  // size, background). A window widget repaints from Image() and Visible().
  void SetChangeListener(std::function<void()> listener);

 private:
  void Resize(int widthPixels, int heightPixels);
  void Changed() const;
  // Pixels per horizontal unit: 1 until SetScaleWidth, then PixelWidth / ScaleWidth.
  double PixelsPerUnitX() const;

  QImage image_;  // the persistent drawing, Format_RGB32 at 96 dpi; null when a side is 0
  QColor backColor_;
  QColor foreColor_{0, 0, 0};
  QString fontName_;
  double fontPoints_;
  bool fontBold_ = false;
  double scaleUnits_ = 0;  // 0: pixel scale
  double currentX_ = 0, currentY_ = 0;
  bool visible_ = true;
  PictureObject picture_;
  PictureObject fittedFrom_;
  std::function<void()> listener_;
};

// Processes the pending window events once and returns; painting happens only here.
void YieldToEvents();

// True while a YieldToEvents call is processing events: the code that yielded
// is in the middle of its work (a job, or the steps before one).
bool InsideYieldToEvents();

}  // namespace stillreel
