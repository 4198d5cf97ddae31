// Helpers of the GUI tests: message boxes answered from a script, modal windows handled
// from inside their own event loop, and typing into fields.
#ifndef TX8CONV_UI_QT_QT_TEST_SUPPORT_H_
#define TX8CONV_UI_QT_QT_TEST_SUPPORT_H_

#include <QLineEdit>
#include <QWidget>
#include <deque>
#include <functional>
#include <ostream>
#include <vector>

#include "ui/qt/dialog_services.h"

// Lets GoogleTest show a QString as its text (UTF-8) in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace tx8conv {

// Message boxes that record what they were asked to show and answer from a script; an
// unscripted box answers No.
class ScriptedBoxes {
 public:
  using Answer = std::function<bool(QWidget* owner, const UserMessage& message)>;

  void answer(bool yes) {
    answers_.push_back([yes](QWidget*, const UserMessage&) { return yes; });
  }
  void answer(Answer answer) { answers_.push_back(std::move(answer)); }
  // Services whose message boxes are these.
  DialogServices services();

  std::vector<UserMessage> shown;
  std::vector<QWidget*> owners;

 private:
  bool show(QWidget* owner, const UserMessage& message);

  std::deque<Answer> answers_;
};

// Calls `act` with the next modal window once it is open and waits for input (from inside
// its event loop). A window that does not open within ten seconds fails the test.
void when_modal_opens(std::function<void(QWidget* modal)> act);

// True when the title of `window` shows nothing without being empty: an empty title
// would show the program's name (Qt and X11 window managers put it there).
bool shows_blank_caption(const QWidget& window);

// The text a label, an edit field or a button shows; empty for any other widget.
QString shown_text(QWidget* widget);

// Replaces the text of `field` by typing `text`, as a user would.
void type_into(QLineEdit& field, const QString& text);

}  // namespace tx8conv

#endif  // TX8CONV_UI_QT_QT_TEST_SUPPORT_H_
