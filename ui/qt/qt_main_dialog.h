// The main dialog on Qt Widgets: a thin window over MainDialog. It turns clicks, the
// dialog keys and help requests into the logic's commands, and lends itself as owner to
// the message boxes, the folder chooser, the help popup and the missing-parameter dialog.
//
// Help: F1 asks for help on the focused control; the caption's help button (where the
// window manager shows one) or Shift+F1 starts the "What's This?" mode, in which a click
// on a control asks for help on it, disabled or not.
#ifndef TX8CONV_UI_QT_QT_MAIN_DIALOG_H_
#define TX8CONV_UI_QT_QT_MAIN_DIALOG_H_

#include <QDialog>

#include "ui/main_dialog.h"
#include "ui/qt/dialog_services.h"
#include "ui/qt/qt_dialog_view.h"
#include "ui/qt/qt_missing_parameter_dialog.h"
#include "ui/qt/qt_shell_services.h"

namespace tx8conv {

class QtMainDialog : public QDialog {
  Q_OBJECT

 public:
  // Builds the dialog and opens it: the current folder becomes the start-up folder and the
  // fields show the inputs remembered there.
  explicit QtMainDialog(DialogServices services = {});

  // Esc and the close box: "Abbruch".
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Help requests on the controls.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DialogServices services_;
  QtDialogView view_;
  QtShellServices shell_;
  QtMissingParameterRequest parameter_dialog_;
  MainDialog logic_;
};

}  // namespace tx8conv

#endif  // TX8CONV_UI_QT_QT_MAIN_DIALOG_H_
