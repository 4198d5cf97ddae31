// The missing-parameter dialog on Qt Widgets: a thin window over MissingParameterDialog,
// and the request that opens it modally over the main dialog during a run.
#ifndef TX8CONV_UI_QT_QT_MISSING_PARAMETER_DIALOG_H_
#define TX8CONV_UI_QT_QT_MISSING_PARAMETER_DIALOG_H_

#include <QDialog>

#include "engine/run_state.h"
#include "ui/missing_parameter_dialog.h"
#include "ui/qt/dialog_services.h"
#include "ui/qt/qt_dialog_view.h"
#include "ui/qt/qt_shell_services.h"

namespace tx8conv {

class QtMissingParameterDialog : public QDialog {
  Q_OBJECT

 public:
  // Builds and opens the dialog for `parting`, placed on `owner` (may be null).
  QtMissingParameterDialog(PartingParameters& parting, const DialogServices& services,
                           QWidget* owner);

  // Esc and the close box ask, like "Abbruch", whether to end the whole run.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QtDialogView view_;
  QtShellServices shell_;
  MissingParameterDialog logic_;
};

// Serves the run's missing-parameter requests with a modal dialog over `owner`.
class QtMissingParameterRequest : public MissingParameterRequest {
 public:
  QtMissingParameterRequest(QWidget& owner, const DialogServices& services)
      : owner_(owner), services_(services) {}

  void request_missing_parameters(PartingParameters& parting) override;

 private:
  QWidget& owner_;
  const DialogServices& services_;
};

}  // namespace tx8conv

#endif  // TX8CONV_UI_QT_QT_MISSING_PARAMETER_DIALOG_H_
