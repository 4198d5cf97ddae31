// qt_dialog_run: one scripted run of the Qt dialog program, as bench/dialog_compare.sh times
// it against the command line. It opens the main dialog in the current folder, whose
// konvkonf.cfg names the folders, presses "OK / Konvertieren" and answers every message box
// of the run at once (OK, and No to a question), then ends with the dialog. The messages go to
// standard error; the exit status is 0 only when the closing message reported success.
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <iostream>

#include "engine/batch.h"
#include "ui/dialog_layouts.h"
#include "ui/qt/dialog_builder.h"
#include "ui/qt/qt_main_dialog.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  bool succeeded = false;
  tx8conv::DialogServices services;
  services.show_message = [&](QWidget*, const tx8conv::UserMessage& message) {
    std::cerr << message.text << '\n';
    if (message.text == tx8conv::kRunSucceededMessage) succeeded = true;
    return false;
  };
  tx8conv::QtMainDialog dialog(services);
  dialog.show();
  // The click comes from the dialog's own event loop, as a user's would.
  QTimer::singleShot(0, &dialog, [&dialog] {
    qobject_cast<QAbstractButton*>(tx8conv::find_control(dialog, tx8conv::kOkButton))->click();
  });
  dialog.exec();
  return succeeded ? 0 : 1;
}
