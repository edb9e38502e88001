// Smooth edges for a control with rounded corners: a mask cuts whole pixels, so its curve is a
// staircase and cuts through what the control shows (the book list's header). The smoother lies
// over the control, lets every mouse event through, and paints the area outside the rounded
// rectangle in the colours behind the control with an antialiased edge (it widens the control's
// mask by a pixel or so for that). Whoever raises another
// child of the control (a page stack showing a page) raises the smoother again.
//
// Window thread only.
#pragma once

#include <QBrush>
#include <QWidget>

namespace nc {

class CornerSmoother : public QWidget {
  Q_OBJECT

 public:
  // Covers `control` (as its child) for corners that are ellipses of `ellipseWidth` x
  // `ellipseHeight`; `behind` paints what lies behind the control, in the control's coordinates.
  CornerSmoother(QWidget* control, int ellipseWidth, int ellipseHeight, QBrush behind);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  const qreal radiusX_;
  const qreal radiusY_;
  const QBrush behind_;
};

}  // namespace nc
