// The missing-parameter dialog on Win32, template 4: a thin window over
// MissingParameterDialog, and the request that opens it modally over the main dialog while
// a run is converting a file.
#ifndef TX8CONV_UI_WIN32_WIN32_MISSING_PARAMETER_DIALOG_H_
#define TX8CONV_UI_WIN32_WIN32_MISSING_PARAMETER_DIALOG_H_

#include <windows.h>

#include "engine/run_state.h"
#include "ui/missing_parameter_dialog.h"
#include "ui/win32/win32_dialog_view.h"
#include "ui/win32/win32_shell_services.h"

namespace tx8conv {

class Win32MissingParameterDialog {
 public:
  // The dialog for `parting`; `editor` is the program of "Datei anschauen".
  Win32MissingParameterDialog(PartingParameters& parting, const std::string& editor);
  Win32MissingParameterDialog(const Win32MissingParameterDialog&) = delete;
  Win32MissingParameterDialog& operator=(const Win32MissingParameterDialog&) = delete;

  // Shows the dialog modally over `owner` and returns when it has closed: 1 after OK,
  // 0 after "Abbruch".
  int show_modal(HWND owner);
  // Creates the dialog without a modal loop (for tests and screenshots). Returns its
  // window, or null.
  HWND create(HWND owner);
  const Win32DialogView& view() const { return view_; }

 private:
  static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  Win32DialogView view_;
  Win32ShellServices shell_;
  MissingParameterDialog logic_;
};

// Serves the run's missing-parameter requests with a modal dialog over the window `owner`.
class Win32MissingParameterRequest : public MissingParameterRequest {
 public:
  explicit Win32MissingParameterRequest(std::string editor) : editor_(std::move(editor)) {}

  // The window that owns the dialog, set once it exists.
  void attach(HWND owner) { owner_ = owner; }
  void request_missing_parameters(PartingParameters& parting) override;

 private:
  std::string editor_;
  HWND owner_ = nullptr;
};

}  // namespace tx8conv

#endif  // TX8CONV_UI_WIN32_WIN32_MISSING_PARAMETER_DIALOG_H_
