// Dialog units: the measure in which the dialog layouts give positions and sizes. One unit
// across is a quarter of the dialog font's average character width, one unit down an
// eighth of its character height, so a layout keeps its proportions with any font.
//
// The dialogs use the application's font at 8 points; "MS Sans Serif", the font the
// layouts were drawn for, rarely exists outside Windows.
#ifndef TX8CONV_UI_QT_DIALOG_UNITS_H_
#define TX8CONV_UI_QT_DIALOG_UNITS_H_

#include <QFont>
#include <QRect>

namespace tx8conv {

struct DialogUnits {
  int base_width;   // average character width in pixels
  int base_height;  // character height in pixels

  // The pixels of a length across and down.
  int across(int units) const;
  int down(int units) const;
  // The pixel rectangle of a rectangle in dialog units.
  QRect to_pixels(int x, int y, int width, int height) const;
};

// The font of both dialogs: the application's font at 8 points.
QFont dialog_font();

// The dialog units of `font`, computed as Windows does: the average width of the 52
// letters A-Z and a-z, rounded, and the font's height.
DialogUnits dialog_units(const QFont& font);

}  // namespace tx8conv

#endif  // TX8CONV_UI_QT_DIALOG_UNITS_H_
