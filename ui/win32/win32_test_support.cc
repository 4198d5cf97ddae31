/*
 * Reads dialog templates from this executable's own resources, inspects the controls of live
 * dialogs, and answers modal windows during tests. TemplateReader walks the DLGTEMPLATEEX bytes
 * forward with a single offset, so read_dialog_template must take the fields in their exact order.
 * ModalScript creates a message-only window with a 20 ms timer. Each tick looks for a visible,
 * enabled "#32770" window that is neither the test's own nor already served, then pops one queued
 * step and runs it. Steps must be queued with then() or answer() before the code under test opens
 * its windows, and any step left over fails the test in the destructor.
 */
#include "ui/win32/win32_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include "settings/cp1252.h"

namespace tx8conv {
namespace {

// Reads the parts of a dialog template one after another.
class TemplateReader {
 public:
  // The reader keeps no length, so callers read only as many parts as the template's own counts
  // and terminators announce.
  explicit TemplateReader(const BYTE* data) : data_(data) {}

  template <typename T>
  T read() {
    T value;
    // The copy goes through memcpy because template fields sit only on WORD boundaries, so a DWORD
    // may start at an offset of 2 mod 4.
    std::memcpy(&value, data_ + offset_, sizeof value);
    offset_ += sizeof value;
    return value;
  }
  // A zero-terminated UTF-16 text, as UTF-8.
  std::string text() {
    std::wstring wide;
    // The loop also consumes the terminator, leaving the offset on the next field.
    for (WCHAR c = read<WCHAR>(); c != 0; c = read<WCHAR>()) wide += c;
    // An empty text returns early, since a zero-length conversion is reported as a failure.
    if (wide.empty()) return {};
    // The first call passes no buffer and gets the byte count; the second fills the string. Both
    // pass an explicit length, so no terminator ends up in the result.
    std::string utf8(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                        static_cast<int>(utf8.size()), nullptr, nullptr);
    return utf8;
  }
  // A text or an ordinal (0xFFFF and a number); ordinals come back as "#number".
  std::string text_or_ordinal() {
    const WCHAR first = read<WCHAR>();
    if (first == 0) return {};
    // For example, the words 0xFFFF 0x0080 give "#128".
    if (first == 0xFFFF) return "#" + std::to_string(read<WORD>());
    // The first WCHAR is already a character of the text, so the offset steps back and text()
    // reads it again.
    offset_ -= sizeof(WCHAR);
    return text();
  }
  // The offset counts from the template's start; for example 0x2E becomes 0x30.
  void align_to_dword() { offset_ = (offset_ + 3) & ~std::size_t{3}; }
  void skip(std::size_t count) { offset_ += count; }

 private:
  const BYTE* data_;
  std::size_t offset_ = 0;
};

// The predefined window classes of dialog controls by their atoms.
std::string class_of(const std::string& ordinal_or_name) {
  // Only these three atoms are mapped; any other ordinal stays as "#number".
  if (ordinal_or_name == "#128") return "Button";
  if (ordinal_or_name == "#129") return "Edit";
  if (ordinal_or_name == "#130") return "Static";
  return ordinal_or_name;
}

}  // namespace

std::optional<DialogTemplate> read_dialog_template(int number) {
  HMODULE module = GetModuleHandleA(nullptr);
  // Resource type 5 is RT_DIALOG.
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(number), MAKEINTRESOURCEA(5));
  if (!resource) return std::nullopt;
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
  TemplateReader reader(data);
  // The || evaluates left to right, so the version word is read before the signature; an old-style
  // DLGTEMPLATE fails this check.
  if (reader.read<WORD>() != 1 || reader.read<WORD>() != 0xFFFF) return std::nullopt;
  DialogTemplate dialog;
  reader.read<DWORD>();  // help id
  dialog.ex_style = reader.read<DWORD>();
  dialog.style = reader.read<DWORD>();
  // This item count drives the control loop below.
  const WORD count = reader.read<WORD>();
  dialog.x = reader.read<short>();
  dialog.y = reader.read<short>();
  dialog.width = reader.read<short>();
  dialog.height = reader.read<short>();
  reader.text_or_ordinal();  // menu
  reader.text_or_ordinal();  // window class
  dialog.title = reader.text();
  // The font block is present only when DS_SETFONT is set; otherwise the controls follow the title
  // directly.
  if (dialog.style & DS_SETFONT) {
    dialog.font_size = reader.read<WORD>();
    reader.read<WORD>();  // weight
    reader.read<BYTE>();  // italic
    reader.read<BYTE>();  // character set
    dialog.font_name = reader.text();
  }
  for (WORD i = 0; i < count; ++i) {
    // Every item template starts on a DWORD boundary.
    reader.align_to_dword();
    TemplateControl control;
    reader.read<DWORD>();  // help id
    control.ex_style = reader.read<DWORD>();
    control.style = reader.read<DWORD>();
    control.x = reader.read<short>();
    control.y = reader.read<short>();
    control.width = reader.read<short>();
    control.height = reader.read<short>();
    // The id is a DWORD here, so an id stored as 0xFFFFFFFF becomes -1 through the cast.
    control.id = static_cast<int>(reader.read<DWORD>());
    control.class_name = class_of(reader.text_or_ordinal());
    control.text = reader.text_or_ordinal();
    // The creation data is a WORD byte count followed by that many bytes; the next item's
    // alignment step covers any padding.
    reader.skip(reader.read<WORD>());  // creation data
    dialog.controls.push_back(std::move(control));
  }
  return dialog;
}

std::vector<HWND> child_windows(HWND dialog) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

std::string window_text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // The extra character is for the terminator that GetWindowTextW writes; the resize keeps only
  // the characters actually copied.
  std::wstring wide(length + 1, L'\0');
  wide.resize(GetWindowTextW(window, wide.data(), length + 1));
  if (wide.empty()) return {};
  std::string utf8(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr),
                   '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                      static_cast<int>(utf8.size()), nullptr, nullptr);
  return utf8;
}

std::string control_text(HWND dialog, int id) { return window_text(GetDlgItem(dialog, id)); }

void set_control_text(HWND dialog, int id, std::string_view text) {
  // SetDlgItemTextA takes ANSI text, so the UTF-8 is converted to Windows-1252 first.
  SetDlgItemTextA(dialog, id, utf8_to_cp1252(text).bytes.c_str());
}

void expect_controls_as_laid_out(HWND dialog, const DialogLayout& layout) {
  const std::vector<HWND> children = child_windows(dialog);
  // ASSERT returns from this function on a count mismatch, so the indexing below stays in range.
  ASSERT_EQ(children.size(), layout.controls.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    const ControlLayout& expected = layout.controls[i];
    SCOPED_TRACE(testing::Message()
                 << "control " << i + 1 << " (" << expected.id << " " << expected.name << ")");
    char class_name[32] = {};
    GetClassNameA(children[i], class_name, sizeof class_name);
    const bool button =
        expected.kind == ControlKind::kPushButton || expected.kind == ControlKind::kCheckBox;
    // Push buttons and check boxes are both "Button"; every kind other than an edit field is
    // expected to be "Static".
    const char* expected_class = button                                     ? "Button"
                                 : expected.kind == ControlKind::kEditField ? "Edit"
                                                                            : "Static";
    EXPECT_STRCASEEQ(class_name, expected_class);
    if (expected.id != kNoId) {
      EXPECT_EQ(GetDlgCtrlID(children[i]), expected.id);
    }
    EXPECT_NE(GetWindowLongA(children[i], GWL_STYLE) & WS_VISIBLE, 0);

    // The template's position and size, each converted on its own as the dialog manager
    // does when it creates the control.
    RECT placed = {expected.x, expected.y, expected.width, expected.height};
    // The RECT holds the width and height in right and bottom, so they are converted as sizes. For
    // example, 50 units at a horizontal base of 6 pixels give 50*6/4 = 75.
    MapDialogRect(dialog, &placed);
    RECT actual;
    GetWindowRect(children[i], &actual);
    // The two corners are treated as a POINT pair and moved from screen to dialog client
    // coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ((std::vector<LONG>{actual.left, actual.top, actual.right - actual.left,
                                 actual.bottom - actual.top}),
              (std::vector<LONG>{placed.left, placed.top, placed.right, placed.bottom}));
  }
}

std::vector<int> tab_order(HWND dialog) {
  std::vector<int> ids;
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  // The size limit allows at most 65 ids, which ends the loop even if the chain never returns to
  // the first control.
  for (HWND control = first; control && ids.size() <= 64;) {
    ids.push_back(GetDlgCtrlID(control));
    control = GetNextDlgTabItem(dialog, control, FALSE);
    // Stopping when Tab wraps back to the first control visits each control once.
    if (control == first) break;
  }
  return ids;
}

void pump_messages_until(const std::function<bool()>& done) {
  const ULONGLONG give_up = GetTickCount64() + 5000;
  while (!done() && GetTickCount64() < give_up) {
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    } else {
      // Sleeping while the queue is empty keeps the loop from spinning until the deadline.
      Sleep(5);
    }
  }
}

UserMessage read_message_box(HWND box) {
  constexpr int kMessageTextId = 0xFFFF;  // the static that holds a box's text
  UserMessage message;
  message.caption = window_text(box);
  message.text = window_text(GetDlgItem(box, kMessageTextId));
  // A box with a Yes button is taken as Yes/No; any other box counts as OK.
  message.buttons = GetDlgItem(box, IDYES) ? MessageButtons::kYesNo : MessageButtons::kOk;
  for (HWND child : child_windows(box)) {
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
    const auto icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    if (!IsWindowVisible(child) || icon == nullptr) continue;
    // The handles are compared with the shared system icons; any other icon leaves the default.
    if (icon == LoadIconA(nullptr, IDI_WARNING)) message.icon = MessageIcon::kWarning;
    if (icon == LoadIconA(nullptr, IDI_QUESTION)) message.icon = MessageIcon::kQuestion;
  }
  return message;
}

ModalScript::ModalScript(HWND own_window) : own_window_(own_window) {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = timer_window_procedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "tx8conv_modal_script";
  // A second ModalScript fails to register the class again, but window creation still uses the
  // existing one.
  RegisterClassA(&window_class);
  // A message-only window is never enumerated as a modal candidate. Its WM_TIMER is dispatched by
  // whichever message loop runs, including the modal loop of a message box.
  timer_window_ = CreateWindowExA(0, window_class.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, window_class.hInstance, nullptr);
  // The static procedure finds the object through this pointer, so the object must not move;
  // copying is deleted.
  SetWindowLongPtrA(timer_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The timer starts only after the pointer is stored, so WM_TIMER never sees a null pointer.
  SetTimer(timer_window_, 1, 20, nullptr);
}

ModalScript::~ModalScript() {
  KillTimer(timer_window_, 1);
  DestroyWindow(timer_window_);
  EXPECT_TRUE(steps_.empty()) << steps_.size() << " scripted answers were never asked for";
}

void ModalScript::answer(bool yes) {
  then([this, yes](HWND box) {
    boxes.push_back(read_message_box(box));
    // The message is posted, not sent, so the box closes in its own loop after the step returns.
    const int button = GetDlgItem(box, IDYES) ? (yes ? IDYES : IDNO) : IDOK;
    PostMessageA(box, WM_COMMAND, button, 0);
  });
}

BOOL CALLBACK ModalScript::find_modal_window(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  char class_name[16] = {};
  GetClassNameA(window, class_name, sizeof class_name);
  if (std::strcmp(class_name, "#32770") != 0 || window == search->script->own_window_ ||
      !IsWindowVisible(window) || !IsWindowEnabled(window) || search->script->served_.count(window))
    return TRUE;
  search->found = window;
  return FALSE;
}

LRESULT CALLBACK ModalScript::timer_window_procedure(HWND window, UINT message, WPARAM wparam,
                                                     LPARAM lparam) {
  if (message == WM_TIMER) {
    reinterpret_cast<ModalScript*>(GetWindowLongPtrA(window, GWLP_USERDATA))->serve();
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

void ModalScript::serve() {
  Search search{this};
  EnumThreadWindows(GetCurrentThreadId(), find_modal_window, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return;
  // The window is recorded before the step runs, so a box whose close is still pending is not
  // served again on the next tick.
  served_.insert(search.found);
  if (steps_.empty()) {
    ADD_FAILURE() << "unscripted window: " << window_text(search.found) << " / "
                  << window_text(GetDlgItem(search.found, 0xFFFF));
    // Closing the unscripted window keeps the code under test from waiting on it forever.
    PostMessageA(search.found, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  // The step is popped before it runs, so a nested timer tick inside the step cannot run it a
  // second time.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  step(search.found);
}

}  // namespace tx8conv
