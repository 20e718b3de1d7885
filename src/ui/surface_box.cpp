/*
 * Paints a DrawingSurface into a widget and turns mouse and key input into one clicked signal. The
 * surface's change listener runs FollowSurface, which drops the sharp picture, matches size and
 * visibility and schedules a repaint. paintEvent prefers the sharp picture, then the surface's
 * image, and fills with the back colour when both are empty.
 */
#include "ui/surface_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace stillreel {

SurfaceBox::SurfaceBox(QSize pixels, QColor backColor, QWidget* parent)
    : QWidget(parent), surface_(pixels.width(), pixels.height(), backColor) {
  resize(pixels);
  // The surface covers the whole box, so nothing beneath needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  surface_.SetChangeListener([this] { FollowSurface(); });
}

void SurfaceBox::ShowSharp(const QImage& image) {
  sharp_ = image;
  update();
}

void SurfaceBox::ClickableFromTheKeyboard() { setFocusPolicy(Qt::StrongFocus); }

void SurfaceBox::FollowSurface() {
  sharp_ = QImage();
  const QSize size(surface_.PixelWidth(), surface_.PixelHeight());
  if (size != this->size()) resize(size);
  // isHidden() tells the box's own state; isVisible() would also be false under a hidden parent.
  if (surface_.Visible() != !isHidden()) setVisible(surface_.Visible());
  update();
}

void SurfaceBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const PictureObject image = surface_.Image();
  if (!sharp_.isNull()) painter.drawImage(QPointF(0, 0), sharp_);  // its device pixel ratio gives it the box's size
  else if (image.IsEmpty()) painter.fillRect(rect(), surface_.BackColor());
  else painter.drawImage(0, 0, image.Image());
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    // A one-pixel outline reaches one pixel past the rectangle's size, so a 100 by 50 box draws 99
    // by 49 to keep its right and bottom lines inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void SurfaceBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (focusPolicy() != Qt::NoFocus && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    event->accept();
    emit clicked();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SurfaceBox::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void SurfaceBox::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void SurfaceBox::mousePressEvent(QMouseEvent* event) {
  // Pressing another button clears the flag, so the left release that follows is no click.
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void SurfaceBox::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click) emit clicked();
}

}  // namespace stillreel
