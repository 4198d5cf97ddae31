// win32_dialog_run: one scripted run of the Windows dialog program, as bench/dialog_compare.sh
// times it against tx8conv.exe under Wine. It opens the main dialog in the current folder,
// whose konvkonf.cfg names the folders, gives it the command of "OK / Konvertieren" and
// answers every message box of the run (OK, and No to a question) from a timer that fires
// inside the modal loops, then ends with the dialog. The exit status is 0 only when the
// closing message reported success.
#include <windows.h>

#include <cstring>

#include "engine/batch.h"
#include "settings/cp1252.h"
#include "ui/dialog_layouts.h"
#include "ui/win32/win32_main_dialog.h"

namespace {

// What the script has done so far.
struct Script {
  bool started = false;
  bool succeeded = false;
};

// Answers the topmost dialog window of this thread: the main dialog gets its OK command
// once, a message box its answer. Stops the enumeration at the first one it serves.
BOOL CALLBACK serve(HWND window, LPARAM data) {
  auto& script = *reinterpret_cast<Script*>(data);
  char class_name[16] = {};
  GetClassNameA(window, class_name, sizeof class_name);
  if (std::strcmp(class_name, "#32770") != 0 || !IsWindowVisible(window) ||
      !IsWindowEnabled(window))
    return TRUE;
  constexpr int kMessageTextId = 0xFFFF;  // the static that holds a box's text
  if (HWND text = GetDlgItem(window, kMessageTextId)) {
    char bytes[512] = {};
    GetWindowTextA(text, bytes, sizeof bytes);
    if (tx8conv::cp1252_to_utf8(bytes) == tx8conv::kRunSucceededMessage) script.succeeded = true;
    PostMessageA(window, WM_COMMAND, GetDlgItem(window, IDNO) ? IDNO : IDOK, 0);
  } else if (!script.started) {
    script.started = true;
    PostMessageA(window, WM_COMMAND, tx8conv::kOkButton, 0);
  }
  return FALSE;
}

// The timer's window: its WM_TIMER reaches it from every modal loop of this thread.
LRESULT CALLBACK timer_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_TIMER) return DefWindowProcA(window, message, wparam, lparam);
  EnumThreadWindows(GetCurrentThreadId(), serve, GetWindowLongPtrA(window, GWLP_USERDATA));
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Script script;
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = timer_window;
  window_class.hInstance = instance;
  window_class.lpszClassName = "tx8conv_dialog_run";
  RegisterClassA(&window_class);
  HWND timer = CreateWindowExA(0, window_class.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                               nullptr, instance, nullptr);
  SetWindowLongPtrA(timer, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&script));
  SetTimer(timer, 1, 10, nullptr);
  tx8conv::Win32MainDialog dialog;
  const int result = dialog.show_modal();
  DestroyWindow(timer);
  if (SUCCEEDED(com)) CoUninitialize();
  return result == 1 && script.succeeded ? 0 : 1;
}
