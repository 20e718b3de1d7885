#include "ui/surface_box.h"

#include <QMouseEvent>
#include <QPainter>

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

void SurfaceBox::FollowSurface() {
  sharp_ = QImage();
  const QSize size(surface_.PixelWidth(), surface_.PixelHeight());
  if (size != this->size()) resize(size);
  if (surface_.Visible() != !isHidden()) setVisible(surface_.Visible());
  update();
}

void SurfaceBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!sharp_.isNull()) {
    painter.drawImage(QPointF(0, 0), sharp_);  // its device pixel ratio gives it the box's size
    return;
  }
  const PictureObject image = surface_.Image();
  if (image.IsEmpty()) {
    painter.fillRect(rect(), surface_.BackColor());
    return;
  }
  painter.drawImage(0, 0, image.Image());
}

void SurfaceBox::mousePressEvent(QMouseEvent* event) {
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
