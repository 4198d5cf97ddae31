#include "ui/win32/win32_main_dialog.h"

#include <utility>

#include "ui/win32/dialog_templates.h"

namespace tx8conv {
namespace {

// Gives `window` the program's icon for its caption, the task bar and Alt+Tab, at the sizes
// the system draws them, where the executable holds it (the templates name no icon).
void show_program_icon(HWND window) {
  const HINSTANCE module = GetModuleHandleA(nullptr);
  const std::pair<WPARAM, int> icons[] = {{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}};
  for (const auto& [which, metric] : icons) {
    const int size = GetSystemMetrics(metric);
    // A shared icon lives as long as the module: nothing to destroy.
    if (HANDLE icon =
            LoadImageA(module, MAKEINTRESOURCEA(kProgramIcon), IMAGE_ICON, size, size, LR_SHARED))
      SendMessageA(window, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
  }
}

}  // namespace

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
      show_program_icon(window);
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
