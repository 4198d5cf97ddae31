// The icon of both Windows programs: each executable holds the package's drawing (a blue
// tile) as its icon, at the sizes that Explorer, the task bar and Alt+Tab show.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ui/win32/dialog_templates.h"

namespace tx8conv {
namespace {

// `name`, relative to the folder of this test's executable.
std::string beside_this_test(const std::string& name) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  const std::string self(path);
  return self.substr(0, self.find_last_of("\\/") + 1) + name;
}

// The colour of pixel (x, y) of `icon` drawn over white at `size` pixels.
COLORREF pixel_of(HICON icon, int size, int x, int y) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
  HGDIOBJ replaced = SelectObject(dc, bitmap);
  const RECT all = {0, 0, size, size};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  const COLORREF colour = GetPixel(dc, x, y);
  SelectObject(dc, replaced);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return colour;
}

TEST(ProgramIconTest, BothProgramsCarryTheDrawingAtTheSizesWindowsShows) {
  for (const char* program : {TX8CONV_GUI_EXE, TX8CONV_CLI_EXE}) {
    SCOPED_TRACE(program);
    HMODULE module = LoadLibraryExA(beside_this_test(program).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(LoadIconA(module, MAKEINTRESOURCEA(kProgramIcon)), nullptr);
    for (const int size : {16, 32, 48}) {
      SCOPED_TRACE(size);
      auto* icon = static_cast<HICON>(
          LoadImageA(module, MAKEINTRESOURCEA(kProgramIcon), IMAGE_ICON, size, size, 0));
      ASSERT_NE(icon, nullptr);
      // Between the arrow and the shaft, right of centre: the tile's blue.
      EXPECT_EQ(pixel_of(icon, size, size * 58 / 64, size * 24 / 64), RGB(0x1f, 0x4e, 0x79));
      DestroyIcon(icon);
    }
    FreeLibrary(module);
  }
}

}  // namespace
}  // namespace tx8conv
