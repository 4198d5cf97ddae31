// What the dialog logic needs of a dialog window, whatever toolkit draws it.
//
// Controls are addressed by their dialog ids (ui/dialog_layouts.h). Texts are UTF-8 and
// counted in characters, not bytes; a "\r" in a message starts a new line. Every call
// happens on the GUI thread; a message box is modal, owned by the dialog, and returns only
// when the user has answered it, while the dialog keeps repainting.
#ifndef TX8CONV_UI_DIALOG_VIEW_H_
#define TX8CONV_UI_DIALOG_VIEW_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tx8conv {

// The capacity of a field's text buffer: a field read with it gives at most 259 characters.
inline constexpr std::size_t kFieldCapacity = 260;

enum class MessageButtons { kOk, kYesNo };
enum class MessageIcon { kNone, kWarning, kQuestion };

// One message box as the user sees it.
struct UserMessage {
  std::string text;
  std::string caption;  // empty: no caption
  MessageButtons buttons = MessageButtons::kOk;
  MessageIcon icon = MessageIcon::kNone;

  bool operator==(const UserMessage&) const = default;
};

class DialogView {
 public:
  virtual ~DialogView() = default;

  // The text of control `id`, cut to its first `capacity - 1` characters (the capacity
  // counts a terminator, as a Windows text buffer does).
  virtual std::string control_text(int id, std::size_t capacity) = 0;
  // Replaces the text of control `id`; a text longer than the control stays whole.
  virtual void set_control_text(int id, std::string_view text) = 0;
  // The state of check box `id`: true when it is checked.
  virtual bool is_checked(int id) = 0;
  virtual void set_checked(int id, bool checked) = 0;
  virtual void set_enabled(int id, bool enabled) = 0;
  // Shows `message` modally and waits. Returns true only when the answer was Yes.
  virtual bool show_message_box(const UserMessage& message) = 0;
  // Shows the wait cursor until restore_cursor() brings back the one it replaced.
  virtual void show_wait_cursor() = 0;
  virtual void restore_cursor() = 0;
  // Makes the latest changes visible now, while the caller keeps the thread busy.
  virtual void refresh() = 0;
  // Drops the keys typed while the caller kept the thread busy, so that none of them
  // answers the message box that comes next: the user typed them before it was there.
  virtual void discard_typed_keys() = 0;
  virtual void set_title(std::string_view title) = 0;
  // Closes the dialog; `result` is what opening it gives back.
  virtual void close(int result) = 0;
};

}  // namespace tx8conv

#endif  // TX8CONV_UI_DIALOG_VIEW_H_
