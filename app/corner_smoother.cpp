#include "app/corner_smoother.h"

#include <algorithm>

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace nc {
namespace {

// How far the control's mask reaches beyond the curve.
constexpr qreal kBlendedPixels = 1.5;

}  // namespace

CornerSmoother::CornerSmoother(QWidget* control, int ellipseWidth, int ellipseHeight, QBrush behind)
    : QWidget(control), radiusX_(ellipseWidth / 2.0), radiusY_(ellipseHeight / 2.0), behind_(std::move(behind)) {
  setObjectName(QStringLiteral("corner_smoother"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(control->rect());
  raise();
  // The mask keeps every pixel the curve touches, so that the smoother can blend them.
  QPainterPath widened;
  widened.addRoundedRect(QRectF(control->rect()), std::max<qreal>(0, radiusX_ - kBlendedPixels),
                         std::max<qreal>(0, radiusY_ - kBlendedPixels));
  control->setMask(QRegion(widened.toFillPolygon().toPolygon()));
  // A page shown later comes up above the smoother: the smoother goes back on top.
  control->installEventFilter(this);
}

bool CornerSmoother::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent()) {
    if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    if (event->type() == QEvent::ChildAdded) raise();
  }
  return QWidget::eventFilter(watched, event);
}

void CornerSmoother::paintEvent(QPaintEvent*) {
  QPainterPath outside;
  outside.addRect(QRectF(rect()));
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(rect()), radiusX_, radiusY_);
  outside = outside.subtracted(rounded);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(outside, behind_);
}

}  // namespace nc
