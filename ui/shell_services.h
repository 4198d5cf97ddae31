// The services of the desktop that both dialogs call: the folder picker, the text editor
// and the context help of the main dialog's controls.
//
// Each implementation belongs to one dialog window, which owns the picker and the help
// popup. A picker that cannot be shown counts as cancelled and a control without help
// shows nothing; an editor that does not start is named in a message to the user (on Linux
// also one that starts and ends with a failure, as a desktop opener without a program for
// the file does).
#ifndef TX8CONV_UI_SHELL_SERVICES_H_
#define TX8CONV_UI_SHELL_SERVICES_H_

#include <optional>
#include <string>
#include <string_view>

namespace tx8conv {

// The picker's title; the folder text of the field follows on the next line.
inline constexpr std::string_view kFolderPickerTitle = "Aktuelles Verzeichnis:\r";

class ShellServices {
 public:
  virtual ~ShellServices() = default;

  // Lets the user choose an existing folder, starting at `current_folder` when that names
  // one. Returns the folder's full path, or nothing when the user cancelled.
  virtual std::optional<std::string> pick_folder(std::string_view current_folder) = 0;
  // Starts the plain-text editor on `file_path` in `working_folder` and returns at once. A
  // relative `file_path` counts from the current folder: the editor gets it absolute.
  virtual void open_in_editor(const std::string& file_path, const std::string& working_folder) = 0;
  // Shows the help topic that the help map gives for control `control_id`, if any.
  virtual void show_control_help(int control_id) = 0;
  // Hides the help that is still shown; the dialog is about to close.
  virtual void quit_help() = 0;
};

}  // namespace tx8conv

#endif  // TX8CONV_UI_SHELL_SERVICES_H_
