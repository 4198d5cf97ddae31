/*
 * Converts dialog units to pixels from a font's measured average letter width and height, and
 * gives the 8-point font those measures come from.
 */
#include "ui/qt/dialog_units.h"

#include <QApplication>
#include <QFontMetrics>

namespace tx8conv {

int DialogUnits::across(int units) const { return qRound(units * base_width / 4.0); }

int DialogUnits::down(int units) const { return qRound(units * base_height / 8.0); }

QRect DialogUnits::to_pixels(int x, int y, int width, int height) const {
  return QRect(across(x), down(y), across(width), down(height));
}

QFont dialog_font() {
  QFont font = QApplication::font();
  font.setPointSize(8);
  return font;
}

DialogUnits dialog_units(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters_width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Adding half of 52 rounds the average to the nearest pixel: 338 pixels of letters give 364 / 52
  // = 7.
  return {(letters_width + 26) / 52, metrics.height()};
}

}  // namespace tx8conv
