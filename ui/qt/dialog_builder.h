// Builds a Qt dialog window from a dialog layout (ui/dialog_layouts.h), and the key and
// button wiring that both dialogs share.
//
// Every control is a child of the dialog, created in tab order, placed by its dialog units,
// and named "control_<id>" (static texts without an id get their layout name), so views,
// tests and help can find it by its id. Push buttons are never default buttons. Edit fields
// stop taking typed characters at their visible width, as fields without automatic
// scrolling do; a longer text that the program sets stays whole.
#ifndef TX8CONV_UI_QT_DIALOG_BUILDER_H_
#define TX8CONV_UI_QT_DIALOG_BUILDER_H_

#include <QDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <functional>

#include "ui/dialog_layouts.h"

namespace tx8conv {

// Gives the command of a control id.
using CommandHandler = std::function<void(int id)>;

// A single-line edit field into which the user can type only as much as it shows.
class FieldEdit : public QLineEdit {
 public:
  explicit FieldEdit(QWidget* parent);

  // Sets a text of any length, shown from its start.
  void show_text(const QString& text);
  // True when `text` fits the visible width of the field.
  bool fits(const QString& text) const;
  // The text as it was before the edit now being checked.
  const QString& previous_text() const { return previous_text_; }

 private:
  QString previous_text_;
};

// Creates the controls of `layout` on `dialog` and gives the dialog its title, font,
// fixed size, frame and position (on the screen, or on its parent's client area).
void build_dialog(QDialog& dialog, const DialogLayout& layout);

// The object name of control `id`.
QString control_name(int id);

// The control `id` of `dialog`, or null.
QWidget* find_control(const QWidget& dialog, int id);

// The id of a control built here, or kNoId for any other widget (also null).
int control_id(const QWidget* widget);

// The program's icon from its own resources, at every size they hold; a window that shows
// it names the program in the caption, the task switcher and the panel.
QIcon program_icon();

// Gives each push button of `layout` on `dialog` the command of its id.
void connect_push_buttons(QDialog& dialog, const DialogLayout& layout, CommandHandler command);

// The dialog keys: Enter gives the command of the focused push button, elsewhere that of
// control 1; Esc gives that of control 2. Returns false for any other key.
bool handle_dialog_key(const QKeyEvent& event, const QWidget* focus, const CommandHandler& command);

}  // namespace tx8conv

#endif  // TX8CONV_UI_QT_DIALOG_BUILDER_H_
