/*
 * Wraps MissingParameterDialog in a Win32 dialog built from kMissingParameterTemplate, run either
 * modally or modelessly. The dialog procedure finds the instance through the pointer passed at
 * creation, which it stores in DWLP_USER on WM_INITDIALOG. It then attaches the view and the shell
 * services to the window before the logic opens, and hands it every WM_COMMAND.
 * Win32MissingParameterRequest shows the modal dialog with the arrow cursor and restores the
 * caller's cursor once the dialog has closed.
 */
#include "ui/win32/win32_missing_parameter_dialog.h"

#include "ui/win32/dialog_templates.h"

namespace tx8conv {

Win32MissingParameterDialog::Win32MissingParameterDialog(PartingParameters& parting,
                                                         const std::string& editor)
    : shell_(editor), logic_(view_, shell_, parting) {}

int Win32MissingParameterDialog::show_modal(HWND owner) {
  return static_cast<int>(DialogBoxParamA(GetModuleHandleA(nullptr),
                                          MAKEINTRESOURCEA(kMissingParameterTemplate), owner,
                                          procedure, reinterpret_cast<LPARAM>(this)));
}

HWND Win32MissingParameterDialog::create(HWND owner) {
  return CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kMissingParameterTemplate),
                            owner, procedure, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK Win32MissingParameterDialog::procedure(HWND window, UINT message, WPARAM wparam,
                                                        LPARAM lparam) {
  // Messages that come before WM_INITDIALOG find DWLP_USER still zero, so they fall through to the
  // null check and get default handling.
  if (message == WM_INITDIALOG) SetWindowLongPtrA(window, DWLP_USER, lparam);
  auto* self = reinterpret_cast<Win32MissingParameterDialog*>(GetWindowLongPtrA(window, DWLP_USER));
  if (self == nullptr) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      // The view and the shell need the window before open() fills and enables the fields through
      // them.
      self->view_.attach(window);
      self->shell_.attach(window);
      self->logic_.open();
      return TRUE;  // the platform puts the focus on the first tab stop, "OK"
    case WM_COMMAND:
      // Only the control id is passed on; the notification code in the high word is dropped.
      self->logic_.on_command(LOWORD(wparam));
      return TRUE;
    default:
      return FALSE;
  }
}

void Win32MissingParameterRequest::request_missing_parameters(PartingParameters& parting) {
  // The run has shown the wait cursor; the user needs the arrow to fill in the fields.
  HCURSOR wait_cursor = SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  Win32MissingParameterDialog dialog(parting, editor_);
  // The int result is not used: what the user chose is left in `parting`, as values or abort
  // flags.
  dialog.show_modal(owner_);
  SetCursor(wait_cursor);
}

}  // namespace tx8conv
