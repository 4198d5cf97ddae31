#include "ui/qt/qt_dialog_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include "ui/qt/dialog_builder.h"

namespace tx8conv {
namespace {

// The first `count` characters of `text`; a character outside the BMP counts as one.
QString first_characters(const QString& text, std::size_t count) {
  qsizetype end = 0;
  for (std::size_t taken = 0; taken < count && end < text.size(); ++taken) {
    const bool pair =
        text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
    end += pair ? 2 : 1;
  }
  return text.left(end);
}

}  // namespace

QtDialogView::QtDialogView(QDialog& dialog, MessageBoxFunction show_message)
    : dialog_(dialog), show_message_(std::move(show_message)) {}

QWidget* QtDialogView::control(int id) const { return find_control(dialog_, id); }

std::string QtDialogView::control_text(int id, std::size_t capacity) {
  QWidget* widget = control(id);
  QString text;
  if (auto* field = qobject_cast<QLineEdit*>(widget)) {
    text = field->text();
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    text = label->text();
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    text = button->text();
  }
  return first_characters(text, capacity > 0 ? capacity - 1 : 0).toStdString();
}

void QtDialogView::set_control_text(int id, std::string_view text) {
  const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QWidget* widget = control(id);
  if (auto* field = dynamic_cast<FieldEdit*>(widget)) {
    field->show_text(shown);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(shown);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(shown);
  }
}

bool QtDialogView::is_checked(int id) {
  auto* button = qobject_cast<QAbstractButton*>(control(id));
  return button != nullptr && button->isChecked();
}

void QtDialogView::set_checked(int id, bool checked) {
  if (auto* button = qobject_cast<QAbstractButton*>(control(id))) button->setChecked(checked);
}

void QtDialogView::set_enabled(int id, bool enabled) {
  if (QWidget* widget = control(id)) widget->setEnabled(enabled);
}

bool QtDialogView::show_message_box(const UserMessage& message) {
  const ArrowCursorWhileOpen arrow;
  return show_message_(&dialog_, message);
}

void QtDialogView::show_wait_cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void QtDialogView::restore_cursor() { QApplication::restoreOverrideCursor(); }

void QtDialogView::refresh() {
  // The run keeps the thread; let the window system show the new texts, but take no input.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Nothing to drop: refresh() leaves the keys typed during a run to the window system, which
// delivers them later to the window they were typed in, the main dialog, and the modal box
// then open blocks them there.
void QtDialogView::discard_typed_keys() {}

void QtDialogView::set_title(std::string_view title) {
  dialog_.setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

void QtDialogView::close(int result) { dialog_.done(result); }

}  // namespace tx8conv
