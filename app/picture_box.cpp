/*
 * Paints a widget with an optional vertical gradient and an optional picture stretched over its
 * whole rectangle, the picture drawn over the gradient. Each setter stores its state and asks for
 * a repaint. Two free functions build the round minimise and close pictures: each draws a shaded
 * disc with a bar or a cross at four times the requested size, then scales it down.
 */
#include "app/picture_box.h"

#include <QLinearGradient>
#include <QPainter>

namespace nc {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::setGradient(const QColor& top, const QColor& bottom) {
  gradient_ = true;
  top_ = top;
  bottom_ = bottom;
  update();
}

void PictureBox::setPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

// Decodes with the formats Qt's image plugins can read. Empty or undecodable bytes clear the
// picture instead of keeping the old one, and the call returns false.
bool PictureBox::setPictureBytes(const ByteSet& bytes) {
  QPixmap decoded;
  const bool ok = !bytes.empty() &&
                  decoded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
  setPicture(ok ? decoded : QPixmap());
  return ok;
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (gradient_) {
    // The gradient runs from the top edge to the bottom at the widget's current height, so it
    // stretches when the widget is resized.
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, top_);
    fill.setColorAt(1, bottom_);
    painter.fillRect(rect(), fill);
  }
  if (!picture_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), picture_);
  }
}

namespace {

QPixmap discPicture(int size, const QColor& light, const QColor& dark, const QColor& ink, bool cross) {
  constexpr int kScale = 4;  // drawn large, then scaled down for smooth edges
  const int big = size * kScale;
  QPixmap pixmap(big, big);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Example for size 20: big is 80, the highlight centre is at (28, 24) with radius 60, and the
  // ellipse is inset by 4 so the 4-pixel pen stays inside the pixmap.
  QRadialGradient fill(big * 0.35, big * 0.3, big * 0.75);
  fill.setColorAt(0, light);
  fill.setColorAt(1, dark);
  painter.setPen(QPen(dark.darker(130), kScale));
  painter.setBrush(fill);
  painter.drawEllipse(QRectF(kScale, kScale, big - 2 * kScale, big - 2 * kScale));
  painter.setPen(QPen(ink, big * 0.11, Qt::SolidLine, Qt::RoundCap));
  const double a = big * 0.3;
  const double b = big * 0.7;
  if (cross) {
    painter.drawLine(QPointF(a, a), QPointF(b, b));
    painter.drawLine(QPointF(a, b), QPointF(b, a));
  } else {
    painter.drawLine(QPointF(a, big / 2.0), QPointF(b, big / 2.0));
  }
  painter.end();
  return pixmap.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QPixmap minimiseDiscPicture(int size) {
  return discPicture(size, QColor(0xFF, 0xF1, 0x8C), QColor(0xF2, 0xC2, 0x1B), QColor(0x4A, 0x3B, 0x0A), false);
}

QPixmap closeDiscPicture(int size) {
  return discPicture(size, QColor(0x9B, 0xEB, 0x8F), QColor(0x2E, 0xA0, 0x44), QColor(Qt::white), true);
}

}  // namespace nc
