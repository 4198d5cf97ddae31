// render_win32_screenshots MAIN.bmp PARAMETERS.bmp CLOSING.bmp: opens the main dialog in the
// current folder, the missing-parameter dialog over it and the closing message of a run
// that left subroutine calls as they were, as a user sees them, and saves each window,
// frame included, as a 24-bit BMP file. Runs under Wine's null display driver.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "engine/batch.h"
#include "engine/run_state.h"
#include "settings/cp1252.h"
#include "ui/win32/win32_main_dialog.h"
#include "ui/win32/win32_missing_parameter_dialog.h"

namespace tx8conv {
namespace {

// Shows `window` and lets it paint everything, frame and controls.
void show_painted(HWND window) {
  ShowWindow(window, SW_SHOW);
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// Copies the whole window into a bitmap and writes it to `path`. Returns false on failure.
bool save_window(HWND window, const char* path) {
  RECT frame;
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  HDC window_dc = GetWindowDC(window);
  HDC memory_dc = CreateCompatibleDC(window_dc);
  HBITMAP bitmap = CreateCompatibleBitmap(window_dc, width, height);
  HGDIOBJ old = SelectObject(memory_dc, bitmap);
  BitBlt(memory_dc, 0, 0, width, height, window_dc, 0, 0, SRCCOPY);
  SelectObject(memory_dc, old);

  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;  // bottom-up rows, as BMP files keep them
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  const int row_size = (width * 3 + 3) & ~3;
  std::vector<BYTE> pixels(static_cast<std::size_t>(row_size) * height);
  GetDIBits(memory_dc, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
            DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory_dc);
  ReleaseDC(window, window_dc);

  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  const bool written = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                       std::fwrite(&info, sizeof info, 1, out) == 1 &&
                       std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  return std::fclose(out) == 0 && written;
}

// What the timer that saves the closing message needs: where to save it, and the outcome.
struct ClosingShot {
  const char* path;
  bool saved = false;
};
constexpr char kClosingShotProperty[] = "tx8conv-closing-shot";

// Saves the box that is up over `window` as its ClosingShot says, and closes it.
void CALLBACK save_box_on_timer(HWND window, UINT, UINT_PTR timer, DWORD) {
  HWND box = GetActiveWindow();
  auto* shot = static_cast<ClosingShot*>(GetPropA(window, kClosingShotProperty));
  if (box == nullptr || box == window || shot == nullptr) return;
  KillTimer(window, timer);
  show_painted(box);
  shot->saved = save_window(box, shot->path);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
}

// Shows the closing message of a run that left calls as they were over `owner` and saves
// it to `path` once it is up. Returns false on failure.
bool save_closing_message(HWND owner, const char* path) {
  ClosingShot shot{path};
  SetPropA(owner, kClosingShotProperty, &shot);
  // A message box runs its own loop, which still calls the timers of its owner.
  SetTimer(owner, 1, 50, save_box_on_timer);
  const std::string text =
      utf8_to_cp1252(closing_message(kRunSucceededMessage, 12, "C:\\Drehprogramme\\Varsik.INI"))
          .bytes;
  MessageBoxA(owner, text.c_str(), "", MB_OK);
  RemovePropA(owner, kClosingShotProperty);
  return shot.saved;
}

}  // namespace
}  // namespace tx8conv

int main(int argc, char** argv) {
  using namespace tx8conv;
  if (argc != 4) {
    std::fprintf(stderr, "usage: render_win32_screenshots MAIN.bmp PARAMETERS.bmp CLOSING.bmp\n");
    return 2;
  }
  Win32MainDialog main_dialog;
  HWND main_window = main_dialog.create();
  if (!main_window) return 1;
  show_painted(main_window);
  if (!save_window(main_window, argv[1])) return 1;

  // A cut-off cycle whose file never set the material diameter.
  PartingParameters parting;
  parting.input_path = "C:\\Drehprogramme\\Wellen\\WELLE Ä12.CNC";
  parting.source_folder = "C:\\Drehprogramme\\Wellen";
  parting.parameter_set = ParameterSet::kCutOff;
  parting.parting_feed = 0.08;
  parting.part_length = 12.5;
  parting.parting_speed = 1500;
  parting.parting_tool_width = 3;
  parting.zero_point = 100;
  Win32MissingParameterDialog parameter_dialog(parting, "NOTEPAD.EXE");
  HWND parameter_window = parameter_dialog.create(main_window);
  if (!parameter_window) return 1;
  show_painted(parameter_window);
  if (!save_window(parameter_window, argv[2])) return 1;
  DestroyWindow(parameter_window);
  return save_closing_message(main_window, argv[3]) ? 0 : 1;
}
