// The DialogView of a Win32 dialog made from a template: controls are found by their dialog
// ids, message boxes are MessageBoxA boxes owned by the dialog, and the wait cursor is set
// with SetCursor.
//
// The dialog logic speaks UTF-8; the A functions speak the ANSI code page, which is
// Windows-1252 wherever this program runs. Texts are converted here, at the boundary, so a
// text read with a capacity of n bytes holds at most n - 1 characters, as the logic expects.
#ifndef TX8CONV_UI_WIN32_WIN32_DIALOG_VIEW_H_
#define TX8CONV_UI_WIN32_WIN32_DIALOG_VIEW_H_

#include <windows.h>

#include <optional>

#include "ui/dialog_view.h"

namespace tx8conv {

class Win32DialogView : public DialogView {
 public:
  // The view of the dialog window `dialog`, set once the window exists.
  void attach(HWND dialog) { dialog_ = dialog; }
  HWND window() const { return dialog_; }
  // The result the dialog was closed with, if it was.
  std::optional<int> result() const { return result_; }

  std::string control_text(int id, std::size_t capacity) override;
  void set_control_text(int id, std::string_view text) override;
  bool is_checked(int id) override;
  void set_checked(int id, bool checked) override;
  void set_enabled(int id, bool enabled) override;
  bool show_message_box(const UserMessage& message) override;
  void show_wait_cursor() override;
  void restore_cursor() override;
  void refresh() override;
  void discard_typed_keys() override;
  void set_title(std::string_view title) override;
  void close(int result) override;

 private:
  HWND dialog_ = nullptr;
  HCURSOR replaced_cursor_ = nullptr;
  std::optional<int> result_;
};

// The flags of MessageBoxA for `message`: its buttons and its icon.
UINT message_box_flags(const UserMessage& message);

}  // namespace tx8conv

#endif  // TX8CONV_UI_WIN32_WIN32_DIALOG_VIEW_H_
