/*
 * Draws a QLabel's text with a wider line pitch. linePitch picks the largest pitch that fits the
 * contents height, and paintEvent draws with that pitch through layOut, which both measures and
 * paints.
 */
#include "app/spaced_text_label.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace nc {
namespace {

constexpr int kEmptyLineShare = 3;  // an empty line takes a third of a line's pitch

QStringList paragraphsOf(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList paragraphs = text.split(QLatin1Char('\n'));
  while (!paragraphs.isEmpty() && paragraphs.back().isEmpty()) paragraphs.removeLast();
  return paragraphs;
}

}  // namespace

int SpacedTextLabel::layOut(int pitch, QPainter* painter) const {
  const QRect box = contentsRect();
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Centres the font's line within the pitch: a pitch of 24 with a line spacing of 18 moves each
  // line down by 3 pixels.
  const int ascentShift = (pitch - QFontMetrics(font()).lineSpacing()) / 2;  // the room split above and below
  int y = 0;
  for (const QString& paragraph : paragraphsOf(text())) {
    if (paragraph.isEmpty()) {
      y += pitch / kEmptyLineShare;
      continue;
    }
    QTextLayout layout(paragraph, font());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(box.width());
      line.setPosition(QPointF(0, y + ascentShift));
      y += pitch;
    }
    layout.endLayout();
    if (painter != nullptr) layout.draw(painter, box.topLeft());
  }
  return y;
}

int SpacedTextLabel::linePitch() const {
  const int least = QFontMetrics(font()).lineSpacing();
  // pixelSize is -1 for a font sized in points, so the max then starts from the line spacing; a
  // 16-pixel font starts at 24.
  int pitch = std::max(least, static_cast<int>(std::lround(font().pixelSize() * kPitchFactor)));
  while (pitch > least && layOut(pitch, nullptr) > contentsRect().height()) --pitch;
  return pitch;
}

void SpacedTextLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  layOut(linePitch(), &painter);
}

}  // namespace nc
