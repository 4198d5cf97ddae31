// Helpers for the tests of the Win32 dialogs, which run headless under Wine's null driver:
// a reader of dialog templates as the resource holds them, the controls of a live dialog,
// and a script that answers the modal windows (message boxes, the missing-parameter dialog,
// the folder picker) from a timer while the code under test waits in their modal loops.
#ifndef TX8CONV_UI_WIN32_WIN32_TEST_SUPPORT_H_
#define TX8CONV_UI_WIN32_WIN32_TEST_SUPPORT_H_

#include <windows.h>

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/dialog_layouts.h"
#include "ui/dialog_view.h"

namespace tx8conv {

// One control of a dialog template (DLGITEMTEMPLATEEX).
struct TemplateControl {
  DWORD style = 0;
  DWORD ex_style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  int id = 0;              // -1 for a static text without an id
  std::string class_name;  // "Button", "Edit" or "Static" for the predefined atoms
  std::string text;        // UTF-8
};

// A dialog template (DLGTEMPLATEEX) of this executable.
struct DialogTemplate {
  DWORD style = 0;
  DWORD ex_style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::string title;  // UTF-8
  int font_size = 0;
  std::string font_name;
  std::vector<TemplateControl> controls;
};

// The extended dialog template of resource `number`, or nullopt when there is none.
std::optional<DialogTemplate> read_dialog_template(int number);

// The child windows of `dialog` in creation order, which is the order of the template.
std::vector<HWND> child_windows(HWND dialog);

// The window text of `window` as UTF-8.
std::string window_text(HWND window);

// The text of control `id` of `dialog` as UTF-8.
std::string control_text(HWND dialog, int id);

// Types `text` (UTF-8) into control `id` of `dialog`, as WM_SETTEXT does.
void set_control_text(HWND dialog, int id, std::string_view text);

// Checks that the live controls of `dialog` are those of `layout`, in order: class, id,
// visibility, and position and size in dialog units as the dialog's font converts them.
void expect_controls_as_laid_out(HWND dialog, const DialogLayout& layout);

// The ids of the controls that Tab visits from the first tab stop on, once round.
std::vector<int> tab_order(HWND dialog);

// Dispatches this thread's messages until `done` gives true or five seconds have passed.
void pump_messages_until(const std::function<bool()>& done);

// The message box `box` as the user sees it: text, caption, buttons and icon.
UserMessage read_message_box(HWND box);

// Answers the modal windows of this thread in turn, from a timer that fires inside their
// modal loops. Each step gets the newest enabled dialog window ("#32770") that is neither
// the test's own window nor already served, and must close it (or post what closes it).
// A window that appears when no step is left fails the test and is closed with IDCANCEL.
class ModalScript {
 public:
  using Step = std::function<void(HWND window)>;

  // `own_window`: the dialog the test created itself, which is never served.
  explicit ModalScript(HWND own_window = nullptr);
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;
  ~ModalScript();

  void then(Step step) { steps_.push_back(std::move(step)); }
  // A message box answered Yes (true) or No; an OK box is answered OK either way.
  void answer(bool yes);
  bool done() const { return steps_.empty(); }

  std::vector<UserMessage> boxes;  // the message boxes seen, in order

 private:
  struct Search {
    ModalScript* script;
    HWND found = nullptr;
  };
  static BOOL CALLBACK find_modal_window(HWND window, LPARAM search);
  static LRESULT CALLBACK timer_window_procedure(HWND, UINT, WPARAM, LPARAM);
  void serve();

  HWND own_window_;
  HWND timer_window_ = nullptr;
  std::deque<Step> steps_;
  std::set<HWND> served_;
};

}  // namespace tx8conv

#endif  // TX8CONV_UI_WIN32_WIN32_TEST_SUPPORT_H_
