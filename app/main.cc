// tx8conv-gui: the dialog program. It opens the main dialog in the current folder and ends
// when the dialog closes, with its result: 1 after a run, 0 after "Abbruch". It takes no
// arguments of its own but --help and --version, which it answers on standard output
// without opening the dialog; any other argument is Qt's (such as -platform).
#include <QApplication>
#include <QTranslator>
#include <cstdio>
#include <string_view>

#include "ui/qt/dialog_services.h"
#include "ui/qt/qt_main_dialog.h"

namespace {

constexpr std::string_view kHelp =
    "tx8conv-gui öffnet den Dialog, der alle NC-Programme eines Ordners, die zur Dateimaske\n"
    "passen, von TX8 nach TX8D konvertiert. Startordner ist das aktuelle Verzeichnis: dort\n"
    "liegen \"konvkonf.cfg\" mit den Eingaben des letzten Laufs und die Zuordnungsdatei\n"
    "\"Varsik.INI\". Für Läufe ohne Dialog gibt es tx8conv.\n"
    "\n"
    "Aufruf: tx8conv-gui [OPTION]\n"
    "\n"
    "Optionen:\n"
    "  -h,--help                   Diese Hilfe zeigen\n"
    "  --version                   Die Version zeigen\n"
    "\n"
    "Umgebung: TX8CONV_EDITOR nennt den Texteditor für \"Datei anschauen\" (sonst xdg-open).\n"
    "Mehr: man tx8conv-gui\n";
constexpr std::string_view kVersion = "tx8conv-gui " TX8CONV_VERSION "\n";

// The text that `argument` asks for instead of the dialog, or nothing.
std::string_view option_text(std::string_view argument) {
  if (argument == "--help" || argument == "-h") return kHelp;
  if (argument == "--version") return kVersion;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before Qt starts, which needs a display.
  for (int i = 1; i < argc; ++i) {
    const std::string_view text = option_text(argv[i]);
    if (text.empty()) continue;
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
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
