/*
 * Wires the main dialog's Qt events to its logic. The constructor builds the controls from the
 * main layout, sends push buttons, Enter, Esc and closing to logic_.on_command, and sends F1 or a
 * What's This click to logic_.on_help_request with the control's id. logic_.open() runs once every
 * control exists and has its filter, and focus then goes to the OK button.
 */
#include "ui/qt/qt_main_dialog.h"

#include <QWhatsThis>

#include "ui/qt/dialog_builder.h"

namespace tx8conv {

QtMainDialog::QtMainDialog(DialogServices services)
    : services_(std::move(services)),
      view_(*this, services_.show_message),
      shell_(*this, services_),
      parameter_dialog_(*this, services_),
      logic_(view_, shell_, parameter_dialog_) {
  build_dialog(*this, main_dialog_layout());
  // The windows it owns (the boxes, the chooser, the missing-parameter dialog) show it too.
  setWindowIcon(program_icon());
  connect_push_buttons(*this, main_dialog_layout(), [this](int id) { logic_.on_command(id); });
  for (const ControlLayout& control : main_dialog_layout().controls) {
    // Each control with an id routes its What's This events through eventFilter below.
    if (control.id != kNoId) find_control(*this, control.id)->installEventFilter(this);
  }
  logic_.open();
  find_control(*this, kOkButton)->setFocus();
}

void QtMainDialog::reject() { logic_.on_command(kCancelButton); }

void QtMainDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    if (event->modifiers() & Qt::ShiftModifier) {
      QWhatsThis::enterWhatsThisMode();
    } else {
      logic_.on_help_request(control_id(focusWidget()));
    }
    return;
  }
  if (!handle_dialog_key(*event, focusWidget(), [this](int id) { logic_.on_command(id); })) {
    QDialog::keyPressEvent(event);
  }
}

bool QtMainDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::QueryWhatsThis || event->type() == QEvent::WhatsThis) {
    event->accept();
    if (event->type() == QEvent::WhatsThis) {
      // Accepting QueryWhatsThis marks every filtered control as having help, so the click that
      // follows asks the logic for the topic of that control's id.
      logic_.on_help_request(control_id(qobject_cast<QWidget*>(watched)));
      QWhatsThis::leaveWhatsThisMode();  // one click, one topic, as QWhatsThis::showText does
    }
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace tx8conv
