#include "app/status_cell_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>

namespace nc {
namespace {

const QChar kNoteOpen(0xFF08);   // （
const QChar kNoteClose(0xFF09);  // ）
const QChar kEllipsis(0x2026);

// The note that ends `text`, from its opening bracket; -1 when none does.
qsizetype noteStart(const QString& text) {
  return text.endsWith(kNoteClose) ? text.lastIndexOf(kNoteOpen) : -1;
}

// The length of `text` up to and including its last digit; -1 when it has none.
qsizetype countsLength(const QString& text) {
  for (qsizetype i = text.size() - 1; i >= 0; --i) {
    if (text[i].isDigit()) return i + 1;
  }
  return -1;
}

}  // namespace

QString fitStatusText(const QString& text, const QFontMetrics& metrics, int width, StatusFit keep) {
  if (width <= 0 || metrics.horizontalAdvance(text) <= width) return text;
  const int ellipsis = metrics.horizontalAdvance(kEllipsis);
  if (keep == StatusFit::note) {
    if (const qsizetype open = noteStart(text); open > 0) {
      const QString note = text.mid(open);
      const int room = width - metrics.horizontalAdvance(note);
      if (room >= ellipsis) return metrics.elidedText(text.left(open), Qt::ElideRight, room) + note;
    }
  } else if (const qsizetype open = noteStart(text), counted = countsLength(open > 0 ? text.left(open) : text);
             counted > 0) {
    const QString counts = text.left(counted);
    const int room = width - metrics.horizontalAdvance(counts);
    if (room >= ellipsis) return counts + metrics.elidedText(text.mid(counted), Qt::ElideLeft, room);
  }
  return metrics.elidedText(text, Qt::ElideMiddle, width);
}

void StatusCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (option->text.isEmpty() || option->rect.isEmpty()) return;
  // The style leaves a margin on either side of an item's text, and elides at the end what is
  // wider than the rest.
  const QStyle* style = option->widget != nullptr ? option->widget->style() : QApplication::style();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
  const StatusFit keep = index.data(Qt::ForegroundRole).isValid() ? StatusFit::note : StatusFit::counts;
  option->text = fitStatusText(option->text, option->fontMetrics, option->rect.width() - 2 * margin - 1, keep);
}

}  // namespace nc
