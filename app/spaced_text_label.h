// A label of several lines (the About page's version and help texts) that leaves room between
// its lines, while text() stays the text it was given.
//
// Each line of text takes kPitchFactor times the font's pixel size, or less (down to the font's
// own line spacing) when the text would not fit the label otherwise; an empty line takes a third
// of that, and the empty lines at the end take nothing. Paragraphs wrap at the label's width.
// Window thread only.
#pragma once

#include <QLabel>

namespace nc {

class SpacedTextLabel : public QLabel {
  Q_OBJECT

 public:
  static constexpr double kPitchFactor = 1.5;

  using QLabel::QLabel;

  // The distance in pixels from one line of text to the next, as the label draws them now.
  int linePitch() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Lays the text out with `pitch` (drawing it when `painter` is given); the height it takes.
  int layOut(int pitch, QPainter* painter) const;
};

}  // namespace nc
