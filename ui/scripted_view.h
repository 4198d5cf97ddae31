// Test doubles for the dialog logic: a view that holds the controls' state in plain maps
// and answers message boxes from a script, and shell services that record their calls.
// Both write the steps that matter for ordering into one shared log.
#ifndef TX8CONV_UI_SCRIPTED_VIEW_H_
#define TX8CONV_UI_SCRIPTED_VIEW_H_

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/test_support.h"
#include "ui/dialog_layouts.h"
#include "ui/dialog_view.h"
#include "ui/shell_services.h"

namespace tx8conv {

// A fresh temporary folder that is the current folder while this object lives (the
// dialogs keep their options in the current folder); removed with its contents at the end.
class ScopedWorkFolder {
 public:
  ScopedWorkFolder();
  ScopedWorkFolder(const ScopedWorkFolder&) = delete;
  ScopedWorkFolder& operator=(const ScopedWorkFolder&) = delete;
  ~ScopedWorkFolder();

  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  std::filesystem::path previous_;
  TempFolder folder_;
};

// Writes `bytes` to the file at `path`.
void write_file(const std::filesystem::path& path, std::string_view bytes);
// The bytes of the file at `path` (empty when it cannot be read).
std::string read_file(const std::filesystem::path& path);

class ScriptedView : public DialogView {
 public:
  // Sees the box and gives the answer (true = Yes).
  using Answer = std::function<bool(const UserMessage&)>;

  // Starts with the texts of `layout`, every control enabled and unchecked.
  ScriptedView(const DialogLayout& layout, std::vector<std::string>& log);

  void answer(bool yes) {
    answers_.push_back([yes](const UserMessage&) { return yes; });
  }
  void answer(Answer answer) { answers_.push_back(std::move(answer)); }

  std::string control_text(int id, std::size_t capacity) override;
  void set_control_text(int id, std::string_view text) override;
  bool is_checked(int id) override { return checked[id]; }
  void set_checked(int id, bool state) override { checked[id] = state; }
  void set_enabled(int id, bool state) override;
  // Answers a Yes/No box from the script (an unscripted one fails the test); an OK box
  // takes a scripted answer when there is one, to let the test look around.
  bool show_message_box(const UserMessage& message) override;
  void show_wait_cursor() override { log_.push_back("wait cursor"); }
  void restore_cursor() override { log_.push_back("restore cursor"); }
  void refresh() override { log_.push_back("refresh"); }
  void discard_typed_keys() override { log_.push_back("discard keys"); }
  void set_title(std::string_view text) override { title = text; }
  void close(int code) override;

  std::map<int, std::string> texts;
  std::map<int, bool> checked;
  std::map<int, bool> enabled;
  std::vector<UserMessage> messages;
  std::string title;
  std::optional<int> result;  // set when the dialog closed

 private:
  std::vector<std::string>& log_;
  std::deque<Answer> answers_;
};

class RecordingShell : public ShellServices {
 public:
  explicit RecordingShell(std::vector<std::string>& log) : log_(log) {}

  std::optional<std::string> pick_folder(std::string_view current_folder) override;
  void open_in_editor(const std::string& file_path, const std::string& working_folder) override;
  void show_control_help(int control_id) override;
  void quit_help() override { log_.push_back("quit help"); }

  std::deque<std::optional<std::string>> picks;  // what the picker gives, in turn
  std::vector<std::string> picker_starts;        // the folder texts it was opened with
  struct EditorCall {
    std::string file_path;
    std::string working_folder;
  };
  std::vector<EditorCall> editor_calls;
  std::vector<int> help_requests;

 private:
  std::vector<std::string>& log_;
};

}  // namespace tx8conv

#endif  // TX8CONV_UI_SCRIPTED_VIEW_H_
