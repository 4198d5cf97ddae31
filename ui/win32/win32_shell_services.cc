#include "ui/win32/win32_shell_services.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/native_path.h"
#include "settings/cp1252.h"
#include "ui/help_map.h"

namespace tx8conv {
namespace {

// The widest a help popup grows before it wraps its lines, and the room around its text.
constexpr int kHelpPopupWidth = 320;
constexpr int kHelpPopupMargin = 6;

std::string to_ansi(std::string_view utf8) { return utf8_to_cp1252(utf8).bytes; }

// `folder` made absolute from the current folder; unchanged when that cannot be done (an
// empty text names no folder).
std::string absolute_folder(std::string_view folder) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(to_path(folder), error);
  return error || folder.empty() ? std::string(folder) : from_path(absolute.lexically_normal());
}

// Selects the folder of the path buffer (the callback data) as soon as the picker is up.
int CALLBACK select_start_folder(HWND picker, UINT event, LPARAM, LPARAM path_buffer) {
  if (event == BFFM_INITIALIZED) SendMessageA(picker, BFFM_SETSELECTIONA, TRUE, path_buffer);
  return 0;
}

// The help popup: its window text is the topic, painted in the tooltip colours; any click
// closes it.
LRESULT CALLBACK help_popup_procedure(HWND popup, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(popup, &paint);
      RECT area;
      GetClientRect(popup, &area);
      InflateRect(&area, -kHelpPopupMargin, -kHelpPopupMargin);
      std::string text(GetWindowTextLengthA(popup) + 1, '\0');
      text.resize(GetWindowTextA(popup, text.data(), static_cast<int>(text.size())));
      HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HFONT>(GetPropA(popup, "font")));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
      DrawTextA(dc, text.c_str(), -1, &area, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
      SelectObject(dc, old_font);
      EndPaint(popup, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      DestroyWindow(popup);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the popup has done its work. Closed by a posted
      // message, as the popup may be on its way out already.
      if (reinterpret_cast<HWND>(lparam) != popup) PostMessageA(popup, WM_CLOSE, 0, 0);
      return 0;
    case WM_DESTROY:
      RemovePropA(popup, "font");
      if (HANDLE hook = RemovePropA(popup, "key hook"))
        UnhookWindowsHookEx(static_cast<HHOOK>(hook));
      return 0;
    default:
      return DefWindowProcA(popup, message, wparam, lparam);
  }
}

// Finds a help popup shown by this thread.
BOOL CALLBACK find_help_popup(HWND window, LPARAM found) {
  char class_name[sizeof kHelpPopupClass] = {};
  GetClassNameA(window, class_name, sizeof class_name);
  if (std::strcmp(class_name, kHelpPopupClass) != 0 || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// Sees the keys of the dialogs' message loops while a help popup is shown: a key closes
// the popup and goes no further, as a click does, so that Esc does not cancel the dialog.
LRESULT CALLBACK close_help_on_key(int code, WPARAM wparam, LPARAM lparam) {
  const auto* message = reinterpret_cast<const MSG*>(lparam);
  if (code >= 0 && (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN)) {
    HWND popup = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), find_help_popup, reinterpret_cast<LPARAM>(&popup));
    if (popup) {
      DestroyWindow(popup);
      return TRUE;
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

void register_help_popup_class(HINSTANCE instance) {
  WNDCLASSA window_class = {};
  window_class.style = CS_SAVEBITS | CS_DROPSHADOW;
  window_class.lpfnWndProc = help_popup_procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.hbrBackground = GetSysColorBrush(COLOR_INFOBK);
  window_class.lpszClassName = kHelpPopupClass;
  RegisterClassA(&window_class);  // fails harmlessly when already registered
}

// The popup's outer size for `text` in `font`, wrapped at kHelpPopupWidth.
SIZE help_popup_size(HWND owner, HFONT font, const std::string& text) {
  HDC dc = GetDC(owner);
  HGDIOBJ old_font = SelectObject(dc, font);
  RECT area = {0, 0, kHelpPopupWidth - 2 * kHelpPopupMargin, 0};
  DrawTextA(dc, text.c_str(), -1, &area, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  SelectObject(dc, old_font);
  ReleaseDC(owner, dc);
  const int border = 2 * GetSystemMetrics(SM_CXBORDER);
  return {area.right + 2 * kHelpPopupMargin + border, area.bottom + 2 * kHelpPopupMargin + border};
}

}  // namespace

std::string folder_picker_title(std::string_view folder) {
  char title[kPickerBufferSize];
  const std::string path(folder);
  std::snprintf(title, sizeof title, "Aktuelles Verzeichnis:\r%s", path.c_str());
  return title;
}

std::optional<std::string> editor_command_line(std::string_view editor, std::string_view path) {
  std::string command_line(editor);
  command_line.append(" \"").append(path).append("\"");
  if (command_line.size() >= kCommandLineSize) return std::nullopt;
  return command_line;
}

std::string editor_not_started_message(std::string_view editor, bool path_too_long) {
  const std::string named = "\"" + std::string(editor) + "\"";
  if (path_too_long)
    return "Die Datei kann nicht angezeigt werden: Ihr Pfad ist für den Editor " + named +
           " zu lang.";
  return "Die Datei kann nicht angezeigt werden: Der Editor " + named +
         " konnte nicht gestartet werden.\rBitte prüfen Sie, ob der Windows-Editor installiert "
         "ist.";
}

HWND Win32ShellServices::help_popup() const {
  return IsWindow(help_popup_) ? help_popup_ : nullptr;
}

std::optional<std::string> Win32ShellServices::pick_folder(std::string_view current_folder) {
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator))) return std::nullopt;

  // The picker starts at the folder counted from the current folder, as the dialog counts
  // a relative folder text; the shell would count it from the desktop and select nothing.
  // The title shows the text as typed.
  const std::string typed = to_ansi(current_folder);
  const std::string start = to_ansi(absolute_folder(current_folder));
  char path[kPickerBufferSize] = {};
  (start.size() < sizeof path ? start : typed).copy(path, sizeof path - 1);
  const std::string title = folder_picker_title(typed);
  char display_name[kPickerBufferSize];
  BROWSEINFOA browse = {};
  browse.hwndOwner = owner_;
  browse.pszDisplayName = display_name;
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
  browse.lpfn = select_start_folder;
  browse.lParam = reinterpret_cast<LPARAM>(path);

  std::optional<std::string> chosen;
  if (LPITEMIDLIST item = SHBrowseForFolderA(&browse)) {
    if (SHGetPathFromIDListA(item, path)) chosen = cp1252_to_utf8(path);
    allocator->Free(item);
  }
  allocator->Release();
  return chosen;
}

void Win32ShellServices::open_in_editor(const std::string& file_path,
                                        const std::string& working_folder) {
  // Relative to our current folder, not to the editor's: the path is made absolute here.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(to_path(file_path), error);
  const std::optional<std::string> command =
      editor_command_line(editor_, to_ansi(error ? file_path : from_path(absolute)));
  if (!command || !start_editor(*command, working_folder)) {
    const std::string text = to_ansi(editor_not_started_message(editor_, !command));
    MessageBoxA(owner_, text.c_str(), "", MB_OK | MB_ICONWARNING);
  }
}

bool Win32ShellServices::start_editor(const std::string& command,
                                      const std::string& working_folder) {
  char command_line[kCommandLineSize];
  command.copy(command_line, command.size());
  command_line[command.size()] = '\0';
  const std::string folder = to_ansi(working_folder);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command_line, nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP,
                      nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void Win32ShellServices::show_control_help(int control_id) {
  quit_help();
  const std::string_view topic = help_topic(help_context(control_id));
  HWND control = GetDlgItem(owner_, control_id);
  if (topic.empty() || control == nullptr) return;

  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner_, GWLP_HINSTANCE));
  register_help_popup_class(instance);
  const std::string text = to_ansi(topic);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(owner_, WM_GETFONT, 0, 0));
  const SIZE size = help_popup_size(owner_, font, text);
  RECT below;
  GetWindowRect(control, &below);
  // Under the control, kept on its monitor.
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoA(MonitorFromWindow(control, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  const int x = std::max<LONG>(work.left, std::min<LONG>(below.left, work.right - size.cx));
  const int y = below.bottom + size.cy <= work.bottom ? below.bottom : below.top - size.cy;

  help_popup_ = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kHelpPopupClass, text.c_str(),
                                WS_POPUP | WS_BORDER, x, y, size.cx, size.cy, owner_, nullptr,
                                instance, nullptr);
  if (!help_popup_) return;
  SetPropA(help_popup_, "font", font);
  // The dialog keeps the keyboard focus; the keys reach the popup through this hook.
  if (HHOOK hook =
          SetWindowsHookExA(WH_MSGFILTER, close_help_on_key, nullptr, GetCurrentThreadId()))
    SetPropA(help_popup_, "key hook", hook);
  ShowWindow(help_popup_, SW_SHOWNOACTIVATE);
  SetCapture(help_popup_);
}

void Win32ShellServices::quit_help() {
  if (HWND popup = help_popup()) DestroyWindow(popup);
  help_popup_ = nullptr;
}

}  // namespace tx8conv
