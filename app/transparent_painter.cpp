/*
 * Replaces a control's own painting with just its text, plus a check or radio glyph, drawn over
 * whatever its parent painted beneath. InstallTransparentPainting classifies the control and
 * refuses the kinds it does not paint. It stores kind, format and colour as properties, sets the
 * font, and attaches or reuses one TransparentPainter child. That painter, an event filter,
 * swallows the control's paint events and draws instead. Glyph cells come from the glyph sheet,
 * chosen by radio, checked and disabled.
 */
#include "app/transparent_painter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QProgressBar>
#include <QRadioButton>

#include "app/glyph_sheet.h"
#include "app/picture_box.h"
#include "app/qt_text.h"

namespace nc {
namespace {

// Paints one control in place of its own painting; a child object of that control.
class TransparentPainter : public QObject {
 public:
  // As a child of the control, the painter is deleted with it. The object name lets a later
  // installation find this painter again.
  TransparentPainter(QWidget* control, int kind) : QObject(control), control_(control), kind_(kind) {
    setObjectName(QStringLiteral("TransparentPainter"));
    control->installEventFilter(this);
  }

  void setOptions(int kind, int flags, const QColor& color) {
    kind_ = kind;
    flags_ = flags;
    color_ = color;
  }

 protected:
  // Reacts only to paint events of its own control. Returning true stops the control from painting
  // itself.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != control_ || event->type() != QEvent::Paint) return false;
    if (kind_ == kKindLibraryWindow) return false;  // draws its own picture over the parent
    paint();
    return true;
  }

 private:
  void paint() {
    QPainter painter(control_);
    const int h = control_->height();
    QRect textRect = control_->rect();
    int flags = flags_;
    // A partially checked box counts as checked. The glyph is centred vertically: for h = 20 and a
    // 13-pixel cell, the top is (20 - 13) / 2 = 3.
    if (kind_ == kKindCheckBox || kind_ == kKindRadioButton) {
      const bool radio = kind_ == kKindRadioButton;
      bool checked = false;
      if (auto* box = qobject_cast<QCheckBox*>(control_))
        checked = box->checkState() != Qt::Unchecked;
      else if (auto* button = qobject_cast<QAbstractButton*>(control_))
        checked = button->isChecked();
      const QRect cell = glyphCell(radio, checked, !control_->isEnabled());
      const QRect target(QPoint(0, (h - kGlyphCellSize) / 2), cell.size());
      // On a screen of two device pixels per pixel the double-size sheet keeps the glyph sharp.
      const int scale =
          painter.paintEngine()->paintDevice()->devicePixelRatioF() > 1.5 && !glyphSheet(2).isNull() ? 2 : 1;
      const QPixmap& sheet = radio ? glyphSheetKeyed(scale) : glyphSheet(scale);
      painter.drawPixmap(target, sheet, QRect(cell.topLeft() * scale, cell.size() * scale));
      textRect.setLeft(kGlyphTextLeft);
      flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    }
    // Only labels and buttons have text. An empty text stops here, after any glyph has already
    // been drawn.
    QString text;
    if (auto* label = qobject_cast<QLabel*>(control_))
      text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(control_))
      text = button->text();
    if (text.isEmpty()) return;
    // Turns the \r\n line ends used by the window's texts into single line breaks before drawing.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    painter.setPen(color_);
    painter.setFont(control_->font());
    QRect drawn;
    painter.drawText(textRect, flags, text, &drawn);
    // A check box or radio button that has the keyboard's focus says so around its text.
    if (control_->hasFocus() && (kind_ == kKindCheckBox || kind_ == kKindRadioButton)) {
      painter.setPen(QPen(color_, 1, Qt::DotLine));
      // The dotted frame starts one pixel left of the drawn text. It is clipped to the control
      // shrunk by one pixel, so the right and bottom lines stay inside the widget.
      painter.drawRect(drawn.adjusted(-1, 0, 0, -1).intersected(control_->rect().adjusted(0, 0, -1, -1)));
    }
  }

  QWidget* control_;
  int kind_;
  int flags_ = 0;
  QColor color_;
};

// Maps 0, 1 and 2 to Qt alignments; any other value falls back to left or top. For example,
// horizontal 1, vertical 2 with wrap gives AlignHCenter | AlignBottom | TextWordWrap.
int alignmentFlags(const TransparentOptions& options) {
  int flags = options.horizontalAlign == 1   ? Qt::AlignHCenter
              : options.horizontalAlign == 2 ? Qt::AlignRight
                                             : Qt::AlignLeft;
  flags |= options.verticalAlign == 1 ? Qt::AlignVCenter : options.verticalAlign == 2 ? Qt::AlignBottom : Qt::AlignTop;
  flags |= options.wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
  return flags;
}

}  // namespace

// Order matters: check boxes and radio buttons are also QAbstractButtons, so they are tested
// before the general button case.
int ClassifyControl(const QWidget* control) {
  if (control == nullptr) return kKindNotSupported;
  if (auto* label = qobject_cast<const QLabel*>(control)) {
    // A label that follows links is a link control, not a static text.
    return label->openExternalLinks() ? kKindNotSupported : kKindStatic;
  }
  if (qobject_cast<const QCheckBox*>(control)) return kKindCheckBox;
  if (qobject_cast<const QRadioButton*>(control)) return kKindRadioButton;
  if (qobject_cast<const QAbstractButton*>(control)) return kKindPushButton;
  if (qobject_cast<const QGroupBox*>(control)) return kKindGroupBox;
  if (qobject_cast<const QComboBox*>(control) || qobject_cast<const QAbstractItemView*>(control) ||
      qobject_cast<const QProgressBar*>(control)) {
    return kKindNotSupported;
  }
  if (qobject_cast<const PictureBox*>(control)) return kKindLibraryWindow;
  return kKindNotSupported;
}

// A pixel height of 0 or less becomes kDefaultPaintFontHeight.
QFont paintFont(int pixelHeight, bool bold, bool underline, bool italic) {
  QFont font;
  // The sharp face of the installed CJK font has a 12-pixel bitmap strike, as 宋体 has.
  font.setFamilies({fromUtf8("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei Sharp"),
                    QStringLiteral("WenQuanYi Zen Hei")});
  font.setPixelSize(pixelHeight > 0 ? pixelHeight : kDefaultPaintFontHeight);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  font.setUnderline(underline);
  font.setItalic(italic);
  return font;
}

bool InstallTransparentPainting(QWidget* control, const TransparentOptions& options) {
  const int kind = ClassifyControl(control);
  // Refused kinds return before anything on the control is changed.
  if (kind == kKindNotSupported || kind == kKindPushButton || kind == kKindGroupBox) return false;
  const int flags = alignmentFlags(options);
  control->setProperty(kKindProperty, kind);
  control->setProperty(kFormatProperty, flags);
  control->setProperty(kTextColorProperty, options.textColor);
  control->setFont(paintFont(options.fontHeight, options.bold, options.underline, options.italic));
  // Only a direct child is searched, and an existing painter is reused, so a second installation
  // never stacks a second filter.
  auto* painter =
      control->findChild<TransparentPainter*>(QStringLiteral("TransparentPainter"), Qt::FindDirectChildrenOnly);
  if (painter == nullptr) painter = new TransparentPainter(control, kind);
  painter->setOptions(kind, flags, options.textColor);
  // With the background left unfilled, the parent must repaint the area under the control so that
  // its picture shows through.
  control->setAutoFillBackground(false);
  if (QWidget* parent = control->parentWidget()) parent->update(control->geometry());
  control->update();
  return true;
}

}  // namespace nc
