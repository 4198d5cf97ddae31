/*
 * Implements GUI-test helpers. `ScriptedBoxes` supplies a `show_message` that records each box and
 * its owner, then consumes the next scripted answer. `when_modal_opens` polls from a timer,
 * because a modal dialog's `exec` blocks the test until it closes, while timers still fire in its
 * nested event loop.
 */
#include "ui/qt/qt_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace tx8conv {

DialogServices ScriptedBoxes::services() {
  DialogServices services;
  services.show_message = [this](QWidget* owner, const UserMessage& message) {
    return show(owner, message);
  };
  return services;
}

bool ScriptedBoxes::show(QWidget* owner, const UserMessage& message) {
  // Recording happens before any answer, so even unscripted boxes, which answer `false`, appear in
  // `shown` and `owners`.
  shown.push_back(message);
  owners.push_back(owner);
  if (answers_.empty()) return false;
  Answer next = std::move(answers_.front());
  // The answer is popped before it runs, so a box it opens itself gets the following answer.
  answers_.pop_front();
  return next(owner, message);
}

void when_modal_opens(std::function<void(QWidget* modal)> act) {
  auto* poll = new QTimer(qApp);
  auto* waited = new QElapsedTimer;
  waited->start();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    // After 10000 ms the poll stops; it fails the test only when no modal widget exists at all.
    const bool timed_out = waited->elapsed() > 10000;
    if ((modal == nullptr || !modal->isVisible()) && !timed_out) return;
    poll->stop();
    poll->deleteLater();
    // The elapsed timer lives on the heap so every tick shares it, and it is freed exactly once,
    // here.
    delete waited;
    if (modal == nullptr) {
      ADD_FAILURE() << "no modal window opened";
      return;
    }
    act(modal);
  });
  poll->start(10);
}

void type_into(QLineEdit& field, const QString& text) {
  field.setFocus();
  // Select-all followed by Delete clears the old text through key events, as a user's typing
  // would.
  field.selectAll();
  QTest::keyClick(&field, Qt::Key_Delete);
  QTest::keyClicks(&field, text);
}

bool shows_blank_caption(const QWidget& window) {
  const QString title = window.windowTitle();
  // A title of spaces, such as `" "`, counts; an empty title does not.
  return !title.isEmpty() && title.trimmed().isEmpty();
}

QString shown_text(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  return {};
}

}  // namespace tx8conv
