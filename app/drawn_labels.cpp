#include "app/drawn_labels.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

namespace nc {
namespace {

// One dash and the gap after it, in pixels: the look of a row of "-".
constexpr qreal kDash = 4;
constexpr qreal kGap = 2;

constexpr int kWrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;

bool fits(const QFontMetrics& metrics, const QRect& box, const QString& text) {
  return metrics.boundingRect(box, kWrapFlags, text).height() <= box.height();
}

}  // namespace

void SeparatorLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QPen pen(palette().color(foregroundRole()));
  pen.setWidthF(1);
  pen.setDashPattern({kDash, kGap});
  painter.setPen(pen);
  const qreal middle = height() / 2.0 + 0.5;
  painter.drawLine(QPointF(0, middle), QPointF(width(), middle));
}

QString WrappedPathLabel::shownText() const {
  const QString whole = text();
  const QFontMetrics metrics(font());
  const QRect box = contentsRect();
  if (fits(metrics, box, whole)) return whole;
  // The longest text with the middle cut out that still fits: keep `kept` characters, half from
  // each end.
  const QString ellipsis(QChar(0x2026));
  int low = 0;
  int high = static_cast<int>(whole.size());
  while (low < high) {
    const int kept = (low + high + 1) / 2;
    const QString candidate = whole.left(kept / 2) + ellipsis + whole.right(kept - kept / 2);
    if (fits(metrics, box, candidate))
      low = kept;
    else
      high = kept - 1;
  }
  return whole.left(low / 2) + ellipsis + whole.right(low - low / 2);
}

bool WrappedPathLabel::event(QEvent* event) {
  // The tooltip always holds the whole text.
  if (event->type() == QEvent::ToolTip) setToolTip(text());
  return QLabel::event(event);
}

void WrappedPathLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.setFont(font());
  painter.drawText(contentsRect(), kWrapFlags, shownText());
}

}  // namespace nc
