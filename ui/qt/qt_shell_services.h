// The shell services of one Qt dialog window (its owner): the folder chooser, the editor
// and the help popup.
//
// The editor is the program named by the environment variable TX8CONV_EDITOR when that is
// set, else the desktop's opener "xdg-open". It starts as a process of its own with the
// file's absolute path as its one argument (so that the working folder does not change
// which file it names) and the given working folder; nothing waits for it. When it does
// not start, or ends with a failure (xdg-open finds no program for the file), a message
// names the program tried and how to set an editor. Help is a popup at the control that
// closes at the next click or key, or when quit_help() hides it.
#ifndef TX8CONV_UI_QT_QT_SHELL_SERVICES_H_
#define TX8CONV_UI_QT_QT_SHELL_SERVICES_H_

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "ui/qt/dialog_services.h"
#include "ui/shell_services.h"

namespace tx8conv {

// The object name of the help popup.
inline constexpr char kHelpPopupName[] = "help_popup";

// The message shown when the editor `program` did not start; `from_environment` tells
// whether TX8CONV_EDITOR named it (else it was the desktop's opener).
std::string editor_not_started_message(std::string_view program, bool from_environment);

class QtShellServices : public ShellServices {
 public:
  // The chooser and the message boxes are those of `services`.
  QtShellServices(QWidget& owner, const DialogServices& services);

  std::optional<std::string> pick_folder(std::string_view current_folder) override;
  void open_in_editor(const std::string& file_path, const std::string& working_folder) override;
  void show_control_help(int control_id) override;
  void quit_help() override;

 private:
  QWidget& owner_;
  FolderChooser choose_folder_;
  MessageBoxFunction show_message_;
  QPointer<QLabel> help_popup_;  // owned by the owner window, made when first needed
};

}  // namespace tx8conv

#endif  // TX8CONV_UI_QT_QT_SHELL_SERVICES_H_
