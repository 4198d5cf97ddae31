// tx8conv-gui: the dialog program. It opens the main dialog in the current folder and ends
// when the dialog closes, with its result: 1 after a run, 0 after "Abbruch".
#include <QApplication>
#include <QTranslator>

#include "ui/qt/dialog_services.h"
#include "ui/qt/qt_main_dialog.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tx8conv-gui"));
  // Names the menu entry tx8conv-gui.desktop, so that the desktop shows its name and icon for
  // the window (on Wayland the window has no other link to the entry).
  QGuiApplication::setDesktopFileName(QStringLiteral("tx8conv-gui"));
  // Qt's own texts (context menus, the folder chooser) in German where Qt has them.
  QTranslator qt_texts;
  tx8conv::install_german_qt_texts(qt_texts);
  tx8conv::QtMainDialog dialog;
  return dialog.exec();
}
