/*
 * Connects the Qt missing-parameter window to its MissingParameterDialog logic: button clicks, the
 * dialog keys, Esc and the close box all become logic commands. The request class shows that
 * window modally over its owner, with an arrow cursor for the whole call.
 */
#include "ui/qt/qt_missing_parameter_dialog.h"

#include "ui/qt/dialog_builder.h"

namespace tx8conv {

// view_ and shell_ are declared before logic_, so they are constructed before logic_ is given
// references to them.
QtMissingParameterDialog::QtMissingParameterDialog(PartingParameters& parting,
                                                   const DialogServices& services, QWidget* owner)
    : QDialog(owner),
      view_(*this, services.show_message),
      shell_(*this, services),
      logic_(view_, shell_, parting) {
  build_dialog(*this, missing_parameter_layout());
  connect_push_buttons(*this, missing_parameter_layout(),
                       [this](int id) { logic_.on_command(id); });
  // The logic fills the fields only after the controls are built; OK then takes the focus.
  logic_.open();
  find_control(*this, kOkButton)->setFocus();
}

void QtMissingParameterDialog::reject() { logic_.on_command(kCancelButton); }

void QtMissingParameterDialog::keyPressEvent(QKeyEvent* event) {
  if (!handle_dialog_key(*event, focusWidget(), [this](int id) { logic_.on_command(id); })) {
    QDialog::keyPressEvent(event);
  }
}

void QtMissingParameterRequest::request_missing_parameters(PartingParameters& parting) {
  const ArrowCursorWhileOpen arrow;
  // exec blocks until the dialog ends; the results reach the caller through `parting`.
  QtMissingParameterDialog dialog(parting, services_, &owner_);
  dialog.exec();
}

}  // namespace tx8conv
