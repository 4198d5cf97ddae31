// The main dialog on Win32, template 1: a thin window over MainDialog. Its procedure turns
// the dialog's commands (told apart by control id alone) and help requests (WM_HELP on a
// control) into the logic's calls; the dialog window owns the message boxes, the folder
// picker, the help popup and the missing-parameter dialog of the run.
#ifndef TX8CONV_UI_WIN32_WIN32_MAIN_DIALOG_H_
#define TX8CONV_UI_WIN32_WIN32_MAIN_DIALOG_H_

#include <windows.h>

#include "ui/main_dialog.h"
#include "ui/win32/win32_dialog_view.h"
#include "ui/win32/win32_missing_parameter_dialog.h"
#include "ui/win32/win32_shell_services.h"

namespace tx8conv {

class Win32MainDialog {
 public:
  // `editor` is the program that shows the map file and the input files.
  explicit Win32MainDialog(const std::string& editor = "NOTEPAD.EXE");
  Win32MainDialog(const Win32MainDialog&) = delete;
  Win32MainDialog& operator=(const Win32MainDialog&) = delete;

  // Shows the dialog modally without an owner and returns when it has closed: 1 after a
  // run, 0 after "Abbruch".
  int show_modal();
  // Creates the dialog without a modal loop (for tests and screenshots). Returns its
  // window, or null.
  HWND create();
  const Win32DialogView& view() const { return view_; }
  const Win32ShellServices& shell() const { return shell_; }

 private:
  static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  Win32DialogView view_;
  Win32ShellServices shell_;
  Win32MissingParameterRequest parameter_dialog_;
  MainDialog logic_;
};

}  // namespace tx8conv

#endif  // TX8CONV_UI_WIN32_WIN32_MAIN_DIALOG_H_
