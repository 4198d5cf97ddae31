// The Win32 main dialog, driven headless with messages: its controls as the dialog logic
// leaves them after opening, the checks and messages of the OK command in real message
// boxes, a whole run through the missing-parameter dialog, help, browsing and the keys.
#include "ui/win32/win32_main_dialog.h"

#include <gtest/gtest.h>

#include "base/native_path.h"
#include "engine/batch.h"
#include "engine/file_io.h"
#include "frontend/input_checks.h"
#include "settings/saved_options.h"
#include "ui/dialog_layouts.h"
#include "ui/help_map.h"
#include "ui/scripted_view.h"
#include "ui/win32/win32_test_support.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// A program that sets every cut-off value but the zero point, then calls the cycle.
constexpr std::string_view kNeedsZeroPoint =
    "N10 L1/40\r\nN20 L2/12.5\r\nN30 L3/3\r\nN40 L7/1500\r\nN50 L8/0.08\r\nN60 G22 A8300\r\n"
    "N70 M41\r\nN80 M30\r\n";
constexpr std::string_view kNeedsZeroPointConverted =
    "(N10 L1/40)\r\n(N20 L2/12.5)\r\n(N30 L3/3)\r\n(N40 L7/1500)\r\n(N50 L8/0.08)\r\n"
    "N217G217D40F0.08T12.5V188W3Z100\r\nN70 \r\nN80 M30\r\n";

UserMessage plain_box(std::string_view text) {
  return {std::string(text), "", MessageButtons::kOk, MessageIcon::kNone};
}

// Asks for help on control `id` of `dialog`, as F1 or the caption's help button do.
// Returns the dialog's answer.
LRESULT ask_help(HWND dialog, int id) {
  HELPINFO help = {};
  help.cbSize = sizeof help;
  help.iContextType = HELPINFO_WINDOW;
  help.iCtrlId = id;
  help.hItemHandle = GetDlgItem(dialog, id);
  return SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
}

// Presses and releases `key` on the control that has the focus.
void post_key(WPARAM key) {
  HWND focus = GetFocus();
  PostMessageA(focus, WM_KEYDOWN, key, 0);
  PostMessageA(focus, WM_KEYUP, key, 0);
}

// A main dialog created without a modal loop in a fresh current folder.
class Win32MainDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    window_ = dialog_.create();
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { DestroyWindow(window_); }

  // `name` inside the current folder, as a path the fields take.
  std::string at(std::string_view name) const { return join_path(from_path(work_.path()), name); }
  bool exists(std::string_view name) const { return fs::exists(to_path(at(name))); }
  void fill(std::string_view source, std::string_view target, std::string_view mask,
            std::string_view extension) {
    set_control_text(window_, kSourceFolderField, source);
    set_control_text(window_, kTargetFolderField, target);
    set_control_text(window_, kFileMaskField, mask);
    set_control_text(window_, kExtensionField, extension);
  }
  // Presses a button of the dialog.
  void press(int id) { SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  LRESULT ask_help(int id) { return tx8conv::ask_help(window_, id); }

  ScopedWorkFolder work_;
  Win32MainDialog dialog_{TX8CONV_EDITOR_PROBE};
  HWND window_ = nullptr;
};

TEST_F(Win32MainDialogTest, OpensWithTheControlsOfTheLayoutAndTheDefaults) {
  expect_controls_as_laid_out(window_, main_dialog_layout());
  EXPECT_NE(GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_CONTEXTHELP, 0);
  EXPECT_EQ(window_text(window_), main_dialog_layout().title);
  // The program's icon in the caption, the task bar and Alt+Tab.
  EXPECT_NE(SendMessageA(window_, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageA(window_, WM_GETICON, ICON_SMALL, 0), 0);

  const SavedOptions first_start;
  const std::map<int, std::string> replaced = {{kSourceFolderField, first_start.source_folder},
                                               {kTargetFolderField, first_start.target_folder},
                                               {kFileMaskField, first_start.file_mask},
                                               {kExtensionField, first_start.extension},
                                               {kPrefixField, first_start.prefix},
                                               {kSuffixField, first_start.suffix}};
  for (const ControlLayout& control : main_dialog_layout().controls) {
    if (control.id == kNoId) continue;
    SCOPED_TRACE(control.id);
    const auto field = replaced.find(control.id);
    EXPECT_EQ(control_text(window_, control.id),
              field == replaced.end() ? std::string(control.text) : field->second);
    const bool disabled = control.id == kProgressLabel || control.id == kMapFileField ||
                          control.id == kEditMapFileButton || control.id == kMapFileLabel;
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(window_, control.id)), !disabled);
  }
  EXPECT_EQ(IsDlgButtonChecked(window_, kRemoveM40M41Box), BST_CHECKED);
  EXPECT_EQ(tab_order(window_),
            (std::vector<int>{kOkButton, kCancelButton, kSourceFolderField, kBrowseSourceButton,
                              kTargetFolderField, kBrowseTargetButton, kFileMaskField,
                              kExtensionField, kPrefixField, kSuffixField, kRemoveM40M41Box}));
}

TEST(Win32MainDialogOpeningTest, ShowsTheRememberedInputsWithUmlauts) {
  ScopedWorkFolder work;
  SavedOptions stored{
      "C:\\Aufträge", "D:\\Ausgabe für Maschine 2", "*.NC", "TXD", "%(10)", "(3)", false, ""};
  save_saved_options(join_path(from_path(work.path()), kOptionsFileName), stored);
  Win32MainDialog dialog;
  HWND window = dialog.create();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(control_text(window, kSourceFolderField), stored.source_folder);
  EXPECT_EQ(control_text(window, kTargetFolderField), stored.target_folder);
  EXPECT_EQ(control_text(window, kFileMaskField), stored.file_mask);
  EXPECT_EQ(control_text(window, kExtensionField), stored.extension);
  EXPECT_EQ(control_text(window, kPrefixField), stored.prefix);
  EXPECT_EQ(control_text(window, kSuffixField), stored.suffix);
  EXPECT_EQ(IsDlgButtonChecked(window, kRemoveM40M41Box), BST_UNCHECKED);
  // A text longer than the field stays whole, though typing could not make it.
  const std::string long_folder = "C:\\" + std::string(250, 'x');
  set_control_text(window, kSourceFolderField, long_folder);
  EXPECT_EQ(control_text(window, kSourceFolderField), long_folder);
  DestroyWindow(window);
}

TEST_F(Win32MainDialogTest, OkChecksTheInputsInOrderWithTheirMessages) {
  struct Row {
    const char* name;
    std::string source, target, mask, extension;
    bool create;  // the answer to the question whether to create the target folder
    std::vector<UserMessage> boxes;
    bool target_exists_after;
  };
  const std::string missing_parent = at("fehlt") + "\\neu";
  const auto create_question = [](const std::string& folder) {
    return UserMessage{std::string(kCreateFolderQuestion), folder, MessageButtons::kYesNo,
                       MessageIcon::kWarning};
  };
  const Row rows[] = {
      {"source missing", at("nirgends"), at("ziel"), "*.CNC", "CN1", true, {}, true},
      {"target not created",
       at("quelle"),
       at("neu 1"),
       "*.CNC",
       "CN1",
       false,
       {create_question(at("neu 1"))},
       false},
      {"target created, then the mask fails",
       at("quelle"),
       at("neu ä"),
       "C:*.CNC",
       "CN1",
       true,
       {create_question(at("neu ä")), plain_box(kInvalidMaskMessage)},
       true},
      {"target cannot be created",
       at("quelle"),
       missing_parent,
       "*.CNC",
       "CN1",
       true,
       {create_question(missing_parent),
        {std::string(kInvalidFolderMessage), missing_parent, MessageButtons::kOk,
         MessageIcon::kWarning}},
       false},
      {"extension too long",
       at("quelle"),
       at("ziel"),
       "*.CNC",
       "CNCX",
       true,
       {plain_box(kExtensionLengthMessage)},
       true},
  };
  fs::create_directory(to_path(at("quelle")));
  fs::create_directory(to_path(at("ziel")));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fill(row.source, row.target, row.mask, row.extension);
    ModalScript script(window_);
    for (std::size_t i = 0; i < row.boxes.size(); ++i) script.answer(row.create);

    press(kOkButton);

    EXPECT_EQ(script.boxes, row.boxes);
    EXPECT_EQ(fs::is_directory(to_path(row.target)), row.target_exists_after);
    EXPECT_FALSE(dialog_.view().result().has_value()) << "the dialog stays open";
    EXPECT_FALSE(exists(kOptionsFileName)) << "a failed check saves nothing";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, kProgressLabel)));
  }
}

TEST_F(Win32MainDialogTest, RunConvertsAFolderWithUmlautsAskingForTheMissingValue) {
  const std::string source = at("Aufträge Müller");
  const std::string target = at("Ausgabe ß");
  fs::create_directory(to_path(source));
  write_file(to_path(join_path(source, "WELLE Ä.CNC")), kNeedsZeroPoint);
  write_file(to_path(join_path(source, "ZWEI.CNC")), "N10 G71 A12\r\n");  // and no map
  fill(source, target, "*.cnc", "T8D");
  set_control_text(window_, kPrefixField, "%(10)");

  ModalScript script(window_);
  script.answer(true);  // create the target folder
  std::string asked_title, shown_progress;
  script.then([&](HWND parameters) {
    asked_title = window_text(parameters);
    shown_progress = control_text(window_, kProgressLine);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_, kProgressLabel)));
    EXPECT_EQ(control_text(parameters, kMaterialDiameterField), "40");
    set_control_text(parameters, kZeroPointField, "100");
    PostMessageA(parameters, WM_COMMAND, IDOK, 0);
  });
  script.answer(true);  // the closing message

  press(kOkButton);

  const std::string input = join_path(source, "WELLE Ä.CNC");
  EXPECT_EQ(asked_title, input);
  EXPECT_EQ(shown_progress, input);
  ASSERT_EQ(script.boxes.size(), 2u);
  // The closing message counts the call left as it was and names the map looked for.
  const std::string& closing = script.boxes[1].text;
  EXPECT_TRUE(closing.starts_with(std::string(kRunSucceededMessage) +
                                  "\r1 Unterprogrammaufruf blieb ohne Zuordnung unverändert."
                                  "\rDie Zuordnungsdatei \""))
      << closing;
  EXPECT_TRUE(closing.ends_with("Varsik.INI\" wurde nicht gefunden.")) << closing;
  EXPECT_EQ(read_file(to_path(join_path(target, "ZWEI.T8D"))), "%\r\nN10 G71 A12\r\n");
  EXPECT_EQ(read_file(to_path(join_path(target, "WELLE Ä.T8D"))),
            "%\r\n" + std::string(kNeedsZeroPointConverted));
  EXPECT_EQ(dialog_.view().result(), 1);

  const SavedOptions saved = load_saved_options(at(kOptionsFileName)).options;
  EXPECT_EQ(saved.source_folder, source);
  EXPECT_EQ(saved.target_folder, target);
  EXPECT_EQ(saved.file_mask, "*.cnc");
  EXPECT_EQ(saved.extension, "T8D");
  EXPECT_EQ(saved.prefix, "%(10)");
  EXPECT_NE(read_file(to_path(at(kOptionsFileName))).find("Auftr\xE4ge M\xFCller"),
            std::string::npos)
      << "the options file holds Windows-1252";
}

// The temporary files beside the outputs in `folder` (a leading dot hides nothing here).
std::vector<std::string> temporary_files(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(to_path(folder))) {
    const std::string name = from_path(entry.path().filename());
    if (name.starts_with(".tx8conv-")) names.push_back(name);
  }
  return names;
}

// A run ended from the missing-parameter dialog: the files converted ahead meanwhile leave
// no temporary file behind by the time the closing message shows.
TEST_F(Win32MainDialogTest, NoTemporaryFileIsLeftWhenTheClosingMessageShows) {
  const std::string source = at("Programme");
  const std::string target = at("Ausgabe");
  fs::create_directory(to_path(source));
  fs::create_directory(to_path(target));
  write_file(to_path(join_path(source, "A.CNC")), "N10 G22 A8300\r\n");
  for (const char* name : {"B.CNC", "C.CNC", "D.CNC", "E.CNC"})
    write_file(to_path(join_path(source, name)), "N10 G1 C1\r\n");
  fill(source, target, "*.CNC", "CN1");

  ModalScript script(window_);
  std::vector<std::string> while_asked;
  script.then([&](HWND parameters) {
    // The workers write the next files while the user looks at the dialog.
    for (int i = 0; i < 250 && temporary_files(target).empty(); ++i) Sleep(20);
    while_asked = temporary_files(target);
    PostMessageA(parameters, WM_COMMAND, IDCANCEL, 0);
  });
  script.answer(true);  // end the whole run
  std::vector<std::string> at_closing_message = {"not shown"};
  script.then([&](HWND box) {
    at_closing_message = temporary_files(target);
    script.boxes.push_back(read_message_box(box));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });

  press(kOkButton);

  EXPECT_FALSE(while_asked.empty()) << "no file was converted ahead";
  EXPECT_EQ(at_closing_message, std::vector<std::string>{});
  ASSERT_EQ(script.boxes.size(), 2u);
  EXPECT_EQ(script.boxes[1], plain_box(kRunEndedMessage));
  EXPECT_EQ(temporary_files(target), std::vector<std::string>{});
  EXPECT_EQ(dialog_.view().result(), 1);
}

TEST_F(Win32MainDialogTest, HelpShowsTheTopicOfTheControlInAPopup) {
  struct Row {
    int control;
    std::uint32_t context;  // 0: no help
  };
  const Row rows[] = {{kSourceFolderField, 1000}, {kRemoveM40M41Box, 1008}, {kProgressLine, 1009},
                      {kProgressLabel, 1009},     {kOkButton, 0},           {kMapFileField, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control);
    EXPECT_EQ(ask_help(row.control), 0) << "reported as not handled";
    HWND popup = dialog_.shell().help_popup();
    if (row.context == 0) {
      EXPECT_EQ(popup, nullptr);
      continue;
    }
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(window_text(popup), help_topic(row.context));
    EXPECT_TRUE(IsWindowVisible(popup));
  }
  ASSERT_EQ(dialog_.shell().help_popup(), nullptr) << "help on a control without a topic";

  ask_help(kFileMaskField);
  HWND popup = dialog_.shell().help_popup();
  ASSERT_NE(popup, nullptr);
  press(kCancelButton);
  EXPECT_FALSE(IsWindow(popup)) << "closing the dialog quits help";
  EXPECT_EQ(dialog_.view().result(), 0);
  EXPECT_FALSE(exists(kOptionsFileName));
}

// OK at once gives back the folder the picker selected as it opened.
TEST_F(Win32MainDialogTest, BrowseOpensThePickerAtTheFieldsFolder) {
  const std::string folder = at("Programme für Dreher");
  fs::create_directory(to_path(folder));
  // Spelt with a trailing separator, which the picker's path does not have.
  const std::string typed = folder + "\\";
  struct Row {
    const char* name;
    int button, field;
    std::string typed;
    bool choose;
    std::string after;
  };
  const Row rows[] = {
      {"cancelled", kBrowseSourceButton, kSourceFolderField, typed, false, typed},
      {"chosen", kBrowseTargetButton, kTargetFolderField, typed, true, folder},
      {"relative to the start-up folder", kBrowseSourceButton, kSourceFolderField,
       "Programme für Dreher", true, folder},
      {"relative, going up and down again", kBrowseTargetButton, kTargetFolderField,
       "..\\" + from_path(work_.path().filename()) + "\\Programme für Dreher", true, folder},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    set_control_text(window_, row.field, row.typed);
    ModalScript script(window_);
    std::string title;
    script.then([&](HWND picker) {
      for (HWND child : child_windows(picker))
        if (window_text(child).starts_with("Aktuelles")) title = window_text(child);
      PostMessageA(picker, WM_COMMAND, row.choose ? IDOK : IDCANCEL, 0);
    });
    press(row.button);
    EXPECT_EQ(title, "Aktuelles Verzeichnis:\r" + row.typed);
    EXPECT_EQ(control_text(window_, row.field), row.after);
  }
}

// Saves options whose source and target folder are the work folder, which holds no
// program, so that Enter runs the dialog on them; returns that folder.
std::string save_options_with_work_folders(const ScopedWorkFolder& work) {
  const std::string folder = from_path(work.path());
  SavedOptions stored;
  stored.source_folder = stored.target_folder = folder;
  save_saved_options(join_path(folder, kOptionsFileName), stored);
  return folder;
}

// The modal dialog and its keys: Esc and the close box end it with 0, Enter right after
// opening starts the OK command with the remembered inputs.
TEST(Win32MainDialogModalTest, KeysAndTheCloseBoxEndTheDialog) {
  struct Row {
    const char* name;
    UINT message;
    WPARAM key;
    int result;
  };
  const Row rows[] = {{"Esc", WM_KEYDOWN, VK_ESCAPE, 0},
                      {"close box", WM_SYSCOMMAND, SC_CLOSE, 0},
                      {"Enter", WM_KEYDOWN, VK_RETURN, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScopedWorkFolder work;
    save_options_with_work_folders(work);
    Win32MainDialog dialog;
    ModalScript script;
    HWND focus_at_start = nullptr;
    int focus_id = 0;
    script.then([&](HWND window) {
      focus_at_start = GetFocus();
      focus_id = GetDlgCtrlID(focus_at_start);
      if (row.message == WM_KEYDOWN) {
        PostMessageA(focus_at_start, WM_KEYDOWN, row.key, 0);
        PostMessageA(focus_at_start, WM_KEYUP, row.key, 0);
      } else {
        PostMessageA(window, row.message, row.key, 0);
      }
    });
    if (row.result == 1) script.answer(true);  // the run's closing message
    EXPECT_EQ(dialog.show_modal(), row.result);
    EXPECT_EQ(focus_id, kOkButton) << "the focus starts on OK";
    if (row.result == 1) {
      ASSERT_EQ(script.boxes.size(), 1u);
      EXPECT_EQ(script.boxes[0], plain_box(kNoFilesMessage));
    }
  }
}

// Types `key` (pressed and released) as the keyboard does: the window that gets it is the
// one with the focus when the message loop takes it, not when it was typed.
void type_key(WORD key) {
  INPUT input[2] = {};
  for (INPUT& stroke : input) {
    stroke.type = INPUT_KEYBOARD;
    stroke.ki.wVk = key;
  }
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

// Keys typed while the run converts wait until a message loop takes them: they must not
// answer the missing-parameter dialog, the error question or the closing message that
// appear after them. Each box is answered here, then Enter is typed for the next one.
TEST(Win32MainDialogModalTest, KeysTypedDuringTheRunAnswerNoneOfItsBoxes) {
  ScopedWorkFolder work;
  const std::string folder = save_options_with_work_folders(work);
  write_file(to_path(join_path(folder, "A.CNC")), kNeedsZeroPoint);
  fs::create_directory(to_path(join_path(folder, "B.CNC")));  // the error question
  write_file(to_path(join_path(folder, "C.CNC")), "N10 G1 C1\r\n");
  Win32MainDialog dialog;
  ModalScript script;
  std::vector<std::string> seen;
  script.then([&](HWND window) {
    PostMessageA(window, WM_COMMAND, IDOK, 0);  // taken before any key
    type_key(VK_RETURN);
  });
  script.then([&](HWND parameters) {
    seen.push_back(window_text(parameters));
    set_control_text(parameters, kZeroPointField, "100");
    PostMessageA(parameters, WM_COMMAND, IDOK, 0);
    type_key(VK_RETURN);
  });
  script.then([&](HWND question) {
    seen.push_back(read_message_box(question).text);
    PostMessageA(question, WM_COMMAND, IDNO, 0);
    type_key(VK_RETURN);
  });
  script.then([&](HWND closing) {
    seen.push_back(read_message_box(closing).text);
    PostMessageA(closing, WM_COMMAND, IDOK, 0);
  });

  EXPECT_EQ(dialog.show_modal(), 1);

  EXPECT_EQ(seen, (std::vector<std::string>{
                      join_path(folder, "A.CNC"),
                      error_question("B.CNC", describe(ConvertStatus::kInputOpenFailed)),
                      std::string(kRunSucceededMessage)}));
  EXPECT_EQ(read_file(to_path(join_path(folder, "A.CN1"))), kNeedsZeroPointConverted);
  EXPECT_EQ(read_file(to_path(join_path(folder, "C.CN1"))), "N10 G1 D1\r\n");
}

// Esc while a help popup is open closes only the popup, as a click does: the dialog stays
// with what was typed, and Enter then saves and converts it.
TEST(Win32MainDialogModalTest, EscOnAHelpPopupClosesOnlyThePopup) {
  ScopedWorkFolder work;
  const std::string folder = save_options_with_work_folders(work);
  Win32MainDialog dialog;
  ModalScript script;
  HWND popup = nullptr;
  script.then([&](HWND window) {
    set_control_text(window, kPrefixField, "getippt");
    ask_help(window, kPrefixField);
    popup = dialog.shell().help_popup();
    post_key(VK_ESCAPE);
    post_key(VK_RETURN);
  });
  bool popup_open_at_closing_message = true;
  script.then([&](HWND box) {
    popup_open_at_closing_message = IsWindow(popup);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });

  EXPECT_EQ(dialog.show_modal(), 1) << "Esc ended the dialog";
  EXPECT_NE(popup, nullptr);
  EXPECT_FALSE(popup_open_at_closing_message);
  EXPECT_EQ(load_saved_options(join_path(folder, kOptionsFileName)).options.prefix, "getippt");
}

}  // namespace
}  // namespace tx8conv
