#pragma once
// A picture box of the main window: a widget that owns a DrawingSurface and
// only shows it. Whenever the surface reports a change the widget takes the
// surface's size and visibility and repaints from its image at the next
// yield; a press and release of the left button inside it is a click.
#include <QColor>
#include <QImage>
#include <QSize>
#include <QWidget>

#include "surface/drawing_surface.h"

namespace stillreel {

class SurfaceBox final : public QWidget {
  Q_OBJECT

 public:
  // A box of the size in pixels on the background colour; the parent places it.
  SurfaceBox(QSize pixels, QColor backColor, QWidget* parent);

  DrawingSurface& Surface() { return surface_; }
  const DrawingSurface& Surface() const { return surface_; }

  // A picture of the box drawn at the screen's device pixels (its device
  // pixel ratio set), shown in place of the surface's image until the surface
  // next changes; a null image goes back to the surface's.
  void ShowSharp(const QImage& image);

  // Takes the keyboard focus (Tab, or a click), shows it with a dotted frame,
  // and makes Return, Enter and Space a click.
  void ClickableFromTheKeyboard();

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void FollowSurface();

  DrawingSurface surface_;
  QImage sharp_;
  bool pressed_ = false;
};

}  // namespace stillreel
