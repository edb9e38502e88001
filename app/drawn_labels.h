// Two labels that draw their text their own way, while text() stays the text they were given.
//
// SeparatorLabel: a row of dashes drawn as a dashed line over the label's whole width, whatever
// width the font gives a "-" (with a fallback font, 140 dashes covered little more than half).
// WrappedPathLabel: text that wraps anywhere (a path has no spaces to wrap at) and, when it needs
// more lines than the label has, loses characters from its middle ("…"), never its end; the
// whole text is the tooltip. Window thread only.
#pragma once

#include <QLabel>

namespace nc {

class SeparatorLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class WrappedPathLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  // What the label shows of its text now: the text itself, or the text with its middle elided.
  QString shownText() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace nc
