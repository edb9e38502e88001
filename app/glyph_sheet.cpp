/*
 * Decodes the embedded glyph sheets into process-wide pixmaps and hands out cells of them. Each
 * scale keeps a plain pixmap and a keyed copy with magenta masked out. loadGlyphSheet fills them
 * once; until then the getters return null pixmaps.
 */
#include "app/glyph_sheet.h"

#include <QBitmap>

namespace nc {
namespace {

struct Sheets {
  QPixmap plain;
  QPixmap keyed;
};

// Index 0: the sheet; index 1: the sheet at twice the pixels.
Sheets& sheets(int scale) {
  static Sheets loaded[2];
  // Any scale other than 2 reads the single-size sheets.
  return loaded[scale == 2 ? 1 : 0];
}

bool load(const char* resource, Sheets& into) {
  QImage image(QString::fromLatin1(resource));
  if (image.isNull()) return false;
  image = image.convertToFormat(QImage::Format_RGB32);
  into.plain = QPixmap::fromImage(image);
  into.keyed = into.plain;
  into.keyed.setMask(
      QBitmap::fromImage(image.createMaskFromColor(kGlyphTransparencyKey | 0xFF000000u, Qt::MaskInColor)));
  return true;
}

}  // namespace

bool loadGlyphSheet() {
  if (!sheets(1).plain.isNull()) return true;
  if (!load(kGlyphSheetResource, sheets(1))) return false;
  load(kGlyphSheet2xResource, sheets(2));
  return true;
}

const QPixmap& glyphSheet(int scale) {
  return sheets(scale).plain;
}

const QPixmap& glyphSheetKeyed(int scale) {
  return sheets(scale).keyed;
}

QRect glyphCell(bool radio, bool checked, bool disabled) {
  // Example: a checked, disabled radio gives x = 32 and y = 52 + 39 = 91.
  const int y = (checked ? kCheckedGlyphOffset : 0) + (disabled ? kDisabledGlyphOffset : 0);
  return QRect(radio ? kRadioGlyphColumn : kCheckBoxGlyphColumn, y, kGlyphCellSize, kGlyphCellSize);
}

}  // namespace nc
