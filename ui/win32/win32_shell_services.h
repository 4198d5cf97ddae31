// The shell services of one Win32 dialog window, its owner:
//  - pick_folder: the shell's folder picker (SHBrowseForFolderA), opened at the field's
//    folder with it selected (a relative one counts from the current folder), titled
//    "Aktuelles Verzeichnis:" with the folder text on the next line;
//  - open_in_editor: "NOTEPAD.EXE" with the file's absolute path in quotes (a relative one
//    counts from the current folder, not from the editor's working folder), started in a
//    process group of its own and never waited for; a command line over 519 bytes is not
//    started; when the editor does not start, a message owned by the dialog names it;
//  - show_control_help: Windows no longer ships the help engine of the old help files, so
//    the topic of the help map is shown in a popup window of our own under the control; it
//    closes at the next mouse click or key (which then does nothing else, so Esc leaves the
//    dialog open), at the next help request or at quit_help().
// Texts cross to the A functions in Windows-1252. Only the editor reports a failure.
#ifndef TX8CONV_UI_WIN32_WIN32_SHELL_SERVICES_H_
#define TX8CONV_UI_WIN32_WIN32_SHELL_SERVICES_H_

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "ui/shell_services.h"

namespace tx8conv {

// The size of the picker's title buffer and of its path buffer, terminator included.
inline constexpr std::size_t kPickerBufferSize = 260;
// The size of the editor's command-line buffer, terminator included.
inline constexpr std::size_t kCommandLineSize = 520;
// The window class of the help popup.
inline constexpr char kHelpPopupClass[] = "tx8conv_help_popup";

class Win32ShellServices : public ShellServices {
 public:
  // `editor` names the program that open_in_editor starts; the platform searches for it.
  explicit Win32ShellServices(std::string editor = "NOTEPAD.EXE") : editor_(std::move(editor)) {}

  // The dialog window that owns the picker and the help popup, set once it exists.
  void attach(HWND owner) { owner_ = owner; }
  // The help popup shown now, or null.
  HWND help_popup() const;

  std::optional<std::string> pick_folder(std::string_view current_folder) override;
  void open_in_editor(const std::string& file_path, const std::string& working_folder) override;
  void show_control_help(int control_id) override;
  void quit_help() override;

 private:
  // Starts the editor's ANSI `command` line in `working_folder`. False when it did not start.
  bool start_editor(const std::string& command, const std::string& working_folder);

  std::string editor_;
  HWND owner_ = nullptr;
  HWND help_popup_ = nullptr;
};

// The picker's title for the Windows-1252 folder text `folder`: "Aktuelles Verzeichnis:",
// a carriage return and the folder, cut to fit kPickerBufferSize with its terminator.
std::string folder_picker_title(std::string_view folder);

// The editor's command line `editor` "path", or nullopt when it would not fit
// kCommandLineSize with its terminator.
std::optional<std::string> editor_command_line(std::string_view editor, std::string_view path);

// The message shown when the editor `editor` could not be started on a file: it is not
// there, or the file's path makes its command line too long.
std::string editor_not_started_message(std::string_view editor, bool path_too_long);

}  // namespace tx8conv

#endif  // TX8CONV_UI_WIN32_WIN32_SHELL_SERVICES_H_
