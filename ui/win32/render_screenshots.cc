// render_win32_screenshots MAIN.bmp PARAMETERS.bmp: opens the main dialog in the current
// folder and the missing-parameter dialog over it, as a user sees them, and saves each
// window, frame included, as a 24-bit BMP file. Runs under Wine's null display driver.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "engine/run_state.h"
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

}  // namespace
}  // namespace tx8conv

int main(int argc, char** argv) {
  using namespace tx8conv;
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_win32_screenshots MAIN.bmp PARAMETERS.bmp\n");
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
  return save_window(parameter_window, argv[2]) ? 0 : 1;
}
