/*
 * Implements the test doubles. `ScriptedView` keeps control texts and check and enable states in
 * maps keyed by control id, and appends each visible step to a log owned by the test.
 * `RecordingShell` records picker, editor and help calls. `ScopedWorkFolder` moves the current
 * path into a `TempFolder` and back.
 */
#include "ui/scripted_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tx8conv {

// `previous_` is declared before `folder_`, so the old current path is read before the temporary
// folder is made.
ScopedWorkFolder::ScopedWorkFolder() : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder_.path());
}

ScopedWorkFolder::~ScopedWorkFolder() {
  // The `error_code` overload keeps a failure to return from throwing out of the destructor.
  std::error_code ignored;  // the folder goes away all the same
  std::filesystem::current_path(previous_, ignored);
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::filesystem::path& path) {
  std::ostringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  return bytes.str();
}

ScriptedView::ScriptedView(const DialogLayout& layout, std::vector<std::string>& log) : log_(log) {
  for (const ControlLayout& control : layout.controls) {
    // Controls without an id are skipped; `checked` starts empty, and `operator[]` later reads it
    // as false.
    if (control.id == kNoId) continue;
    texts[control.id] = control.text;
    enabled[control.id] = true;
  }
}

std::string ScriptedView::control_text(int id, std::size_t capacity) {
  // `operator[]` inserts an empty text for an id that was never set.
  const std::string& text = texts[id];
  // Cut after capacity - 1 characters, never inside the bytes of one UTF-8 character.
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // Only bytes that start a character are counted. For example, with capacity 3 and the bytes C3
    // 84 62 43 of `"ÄbC"`, the third count falls at index 3 and `"Äb"` is returned. A capacity of
    // 0 never matches, so the whole text is returned.
    if (starts_character && ++characters == capacity) return text.substr(0, i);
  }
  return text;
}

void ScriptedView::set_control_text(int id, std::string_view text) {
  texts[id] = text;
  log_.push_back("text " + std::to_string(id) + " " + std::string(text));
}

void ScriptedView::set_enabled(int id, bool state) {
  enabled[id] = state;
  log_.push_back((state ? "enable " : "disable ") + std::to_string(id));
}

bool ScriptedView::show_message_box(const UserMessage& message) {
  messages.push_back(message);
  log_.push_back("box " + message.text);
  if (answers_.empty()) {
    // An unscripted OK box quietly answers `false`, so tests need not script every notice.
    if (message.buttons == MessageButtons::kYesNo) ADD_FAILURE() << "unscripted: " << message.text;
    return false;
  }
  Answer next = std::move(answers_.front());
  answers_.pop_front();
  return next(message);
}

void ScriptedView::close(int code) {
  // A second close is reported, but its code still replaces the first.
  EXPECT_FALSE(result.has_value()) << "closed twice";
  result = code;
  log_.push_back("close " + std::to_string(code));
}

std::optional<std::string> RecordingShell::pick_folder(std::string_view current_folder) {
  picker_starts.emplace_back(current_folder);
  // With no scripted picks left, the picker acts as if it was cancelled.
  if (picks.empty()) return std::nullopt;
  std::optional<std::string> pick = std::move(picks.front());
  picks.pop_front();
  return pick;
}

void RecordingShell::open_in_editor(const std::string& file_path,
                                    const std::string& working_folder) {
  editor_calls.push_back({file_path, working_folder});
}

// Help requests are recorded only here, not in the shared log, unlike `quit_help`.
void RecordingShell::show_control_help(int control_id) { help_requests.push_back(control_id); }

}  // namespace tx8conv
