// tx8conv-gui for Windows: opens the main dialog in the current folder and ends when it
// closes, with its result: 1 after a run, 0 after "Abbruch". It takes no arguments.
#include <windows.h>

#include "ui/win32/win32_main_dialog.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The folder picker is a COM object of the shell and needs an apartment on this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  tx8conv::Win32MainDialog dialog;
  const int result = dialog.show_modal();
  if (SUCCEEDED(com)) CoUninitialize();
  return result;
}
