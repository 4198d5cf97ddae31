#include "ui/win32/win32_main_dialog.h"

#include "ui/win32/dialog_templates.h"

namespace tx8conv {

Win32MainDialog::Win32MainDialog(const std::string& editor)
    : shell_(editor), parameter_dialog_(editor), logic_(view_, shell_, parameter_dialog_) {}

int Win32MainDialog::show_modal() {
  return static_cast<int>(DialogBoxParamA(GetModuleHandleA(nullptr),
                                          MAKEINTRESOURCEA(kMainDialogTemplate), nullptr, procedure,
                                          reinterpret_cast<LPARAM>(this)));
}

HWND Win32MainDialog::create() {
  return CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kMainDialogTemplate),
                            nullptr, procedure, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK Win32MainDialog::procedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrA(window, DWLP_USER, lparam);
  auto* self = reinterpret_cast<Win32MainDialog*>(GetWindowLongPtrA(window, DWLP_USER));
  if (self == nullptr) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      self->view_.attach(window);
      self->shell_.attach(window);
      self->parameter_dialog_.attach(window);
      self->logic_.open();
      return TRUE;  // the platform puts the focus on the first tab stop, "OK / Konvertieren"
    case WM_COMMAND:
      self->logic_.on_command(LOWORD(wparam));
      return TRUE;
    case WM_HELP: {
      const auto* help = reinterpret_cast<const HELPINFO*>(lparam);
      if (help->iContextType == HELPINFO_WINDOW)
        self->logic_.on_help_request(GetDlgCtrlID(static_cast<HWND>(help->hItemHandle)));
      return FALSE;  // help requests are reported as not handled
    }
    default:
      return FALSE;
  }
}

}  // namespace tx8conv
