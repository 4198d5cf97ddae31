// The fixed-size texts that the shell services hand to the platform: the picker's title
// and the editor's command line never overrun their buffers.
#include "ui/win32/win32_shell_services.h"

#include <gtest/gtest.h>

namespace tx8conv {
namespace {

TEST(Win32ShellServicesTest, PickerTitleIsCutToItsBuffer) {
  const std::string lead = "Aktuelles Verzeichnis:\r";
  const std::string fits(kPickerBufferSize - 1 - lead.size(), 'x');  // 236 characters
  const struct {
    std::string folder;
    std::string title;
  } rows[] = {
      {"C:\\NC", lead + "C:\\NC"},
      {"", lead},
      {fits, lead + fits},
      {fits + "yz", lead + fits},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.folder.size());
    EXPECT_EQ(folder_picker_title(row.folder), row.title);
  }
}

TEST(Win32ShellServicesTest, EditorCommandLineFitsItsBufferOrIsRefused) {
  const std::string longest(kCommandLineSize - 1 - std::string("NOTEPAD.EXE \"\"").size(), 'p');
  const struct {
    std::string path;
    std::optional<std::string> command_line;
  } rows[] = {
      {"C:\\alte Programme\\WELLE 1.CNC", "NOTEPAD.EXE \"C:\\alte Programme\\WELLE 1.CNC\""},
      {longest, "NOTEPAD.EXE \"" + longest + "\""},
      {longest + "p", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path.size());
    EXPECT_EQ(editor_command_line("NOTEPAD.EXE", row.path), row.command_line);
  }
}

}  // namespace
}  // namespace tx8conv
