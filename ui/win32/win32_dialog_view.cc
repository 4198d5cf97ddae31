/*
 * Carries out each DialogView call on the attached dialog window with the ANSI Win32 functions,
 * converting every text between the logic's UTF-8 and Windows-1252 on the way in and out. Every
 * call acts on `dialog_`, so attach must come before any of them. show_wait_cursor and
 * restore_cursor work as a pair through the cursor saved between them, and close records the
 * result that result() reports before it ends the dialog.
 */
#include "ui/win32/win32_dialog_view.h"

#include "settings/cp1252.h"

namespace tx8conv {
namespace {

// Only the converted bytes are kept; the rest of the conversion's result is dropped.
std::string to_ansi(std::string_view utf8) { return utf8_to_cp1252(utf8).bytes; }

}  // namespace

// WM_GETTEXT copies at most capacity - 1 characters plus a terminator and returns how many it
// copied, so the zero fill is cut back to that count. For example, capacity 4 on a field holding
// "ABCDE" gives "ABC". Windows-1252 has one byte per character, so the limit counts characters.
std::string Win32DialogView::control_text(int id, std::size_t capacity) {
  // With no room even for the terminator, the control is not asked at all.
  if (capacity == 0) return {};
  std::string buffer(capacity, '\0');
  const LRESULT copied = SendDlgItemMessageA(dialog_, id, WM_GETTEXT, capacity,
                                             reinterpret_cast<LPARAM>(buffer.data()));
  // A zero or negative count leaves an empty text.
  buffer.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return cp1252_to_utf8(buffer);
}

void Win32DialogView::set_control_text(int id, std::string_view text) {
  const std::string ansi = to_ansi(text);
  SendDlgItemMessageA(dialog_, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(ansi.c_str()));
}

bool Win32DialogView::is_checked(int id) { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }

void Win32DialogView::set_checked(int id, bool checked) {
  CheckDlgButton(dialog_, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void Win32DialogView::set_enabled(int id, bool enabled) {
  EnableWindow(GetDlgItem(dialog_, id), enabled);
}

UINT message_box_flags(const UserMessage& message) {
  // Any buttons value other than kYesNo gets a single OK button.
  UINT flags = message.buttons == MessageButtons::kYesNo ? MB_YESNO : MB_OK;
  switch (message.icon) {
    case MessageIcon::kWarning:
      flags |= MB_ICONWARNING;
      break;
    case MessageIcon::kQuestion:
      flags |= MB_ICONQUESTION;
      break;
    case MessageIcon::kNone:
      break;
  }
  return flags;
}

bool Win32DialogView::show_message_box(const UserMessage& message) {
  const std::string text = to_ansi(message.text);
  const std::string caption = to_ansi(message.caption);
  // True only for the Yes answer, so a box with just OK always gives false.
  return MessageBoxA(dialog_, text.c_str(), caption.c_str(), message_box_flags(message)) == IDYES;
}

void Win32DialogView::show_wait_cursor() {
  // SetCursor hands back the cursor it replaces, which restore_cursor puts back.
  replaced_cursor_ = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}

void Win32DialogView::restore_cursor() { SetCursor(replaced_cursor_); }

void Win32DialogView::refresh() {
  // Paints what changed now; the run keeps the thread, so no input is taken meanwhile.
  RedrawWindow(dialog_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void Win32DialogView::discard_typed_keys() {
  // The keys wait in the thread's queue while the run keeps it busy; a box's message loop
  // would take them as its answer.
  MSG key;
  // Only keyboard messages are removed; paint, timer and command messages stay queued.
  while (PeekMessageA(&key, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
}

void Win32DialogView::set_title(std::string_view title) {
  SetWindowTextA(dialog_, to_ansi(title).c_str());
}

void Win32DialogView::close(int result) {
  // Stored before EndDialog, so result() holds it even when the window is created without a modal
  // loop.
  result_ = result;
  EndDialog(dialog_, result);
}

}  // namespace tx8conv
