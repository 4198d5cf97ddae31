// The Win32 missing-parameter dialog, created without a modal loop and driven with
// messages: what it shows for each asked set, what OK stores or rejects, what "Abbruch"
// and the close box ask, and the editor it starts on the input file.
#include "ui/win32/win32_missing_parameter_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/native_path.h"
#include "engine/file_io.h"
#include "engine/number.h"
#include "frontend/missing_parameter_fields.h"
#include "ui/dialog_layouts.h"
#include "ui/scripted_view.h"
#include "ui/win32/win32_test_support.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// The fields that ParameterSet::kCutOff asks for, in tab order; kPartGeometryFields are the ones
// kPartGeometry asks for.
constexpr int kCutOffFields[] = {kMaterialDiameterField, kPartingFeedField,      kPartLengthField,
                                 kPartingSpeedField,     kPartingToolWidthField, kZeroPointField};
constexpr int kPartGeometryFields[] = {kPartDiameterField, kTubeInnerDiameterField, kChamferField};

class Win32MissingParameterDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // A non-ASCII letter and blanks, so the title check below covers both.
    parting_.input_path = "C:\\Werkstatt\\alte Programme\\WELLE Ä.CNC";
    parting_.source_folder = "C:\\Werkstatt\\alte Programme";
  }
  void TearDown() override {
    // window_ stays null when a test never opens the dialog or creation failed.
    if (window_) DestroyWindow(window_);
  }
  void open(ParameterSet asked) {
    parting_.parameter_set = asked;
    window_ = dialog_.create(nullptr);
    ASSERT_NE(window_, nullptr);
  }
  // Sends what a click on button `id` sends: BN_CLICKED in the high word, no control handle.
  void press(int id) { SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

  PartingParameters parting_;
  // The probe editor writes its working folder and its argument into editor_probe.txt in that
  // folder, as the view-file test reads back.
  std::string editor_ = TX8CONV_EDITOR_PROBE;
  // dialog_ holds references to parting_ and editor_, so it must stay declared after them.
  Win32MissingParameterDialog dialog_{parting_, editor_};
  HWND window_ = nullptr;
};

TEST_F(Win32MissingParameterDialogTest, ShowsTheKnownValuesAndEnablesTheAskedSet) {
  parting_.parting_feed = 0.08;
  parting_.part_length = 12.3456789;
  parting_.parting_speed = 1000000;
  parting_.zero_point = 0;
  parting_.chamfer = 0.5;
  // Set before opening so the test can see that opening clears it.
  parting_.abort_file = true;
  open(ParameterSet::kCutOff);

  expect_controls_as_laid_out(window_, missing_parameter_layout());
  EXPECT_EQ(window_text(window_), parting_.input_path);
  // Values are shown with six significant digits: 12.3456789 becomes "12.3457" and 1000000 becomes
  // "1e+06". Unset fields stay blank, while a value of zero shows as "0".
  const std::map<int, std::string> shown = {
      {kMaterialDiameterField, ""},  {kPartingFeedField, "0.08"},   {kPartLengthField, "12.3457"},
      {kPartingSpeedField, "1e+06"}, {kPartingToolWidthField, ""},  {kZeroPointField, "0"},
      {kPartDiameterField, ""},      {kTubeInnerDiameterField, ""}, {kChamferField, "0.5"}};
  for (const auto& [id, text] : shown) {
    SCOPED_TRACE(id);
    EXPECT_EQ(control_text(window_, id), text);
  }
  for (int id : kCutOffFields) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_, id))) << id;
  // The fields of the set that was not asked stay disabled, but still show their known values.
  for (int id : kPartGeometryFields) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, id))) << id;
  // OK comes first, then Abbruch, the enabled fields and "Datei anschauen". The disabled
  // part-geometry fields are skipped.
  EXPECT_EQ(tab_order(window_),
            (std::vector<int>{kOkButton, kCancelButton, kMaterialDiameterField, kPartingFeedField,
                              kPartLengthField, kPartingSpeedField, kPartingToolWidthField,
                              kZeroPointField, kViewFileButton}));
  EXPECT_FALSE(parting_.abort_file) << "opening clears the abort flags";
}

TEST_F(Win32MissingParameterDialogTest, OkStoresTheAskedSetOrNamesTheFirstInvalidField) {
  struct Row {
    const char* name;
    ParameterSet asked;
    std::map<int, std::string> typed;
    std::string message;  // empty: accepted
  };
  // "12." and ".5" are accepted forms, stored as 12 and 0.5.
  const std::map<int, std::string> valid_cut_off = {
      {kMaterialDiameterField, "40"}, {kPartingFeedField, "0.08"},   {kPartLengthField, "12."},
      {kPartingSpeedField, ".5"},     {kPartingToolWidthField, "3"}, {kZeroPointField, "-3"}};
  auto with = [&](int id, std::string text) {
    auto typed = valid_cut_off;
    typed[id] = std::move(text);
    return typed;
  };
  // Each rejected row names only the first invalid field. In "exponent", "1e3" is rejected before
  // the chamfer "x" is looked at, so exponents count as invalid.
  const Row rows[] = {
      {"all valid", ParameterSet::kCutOff, valid_cut_off, ""},
      {"decimal comma", ParameterSet::kCutOff, with(kMaterialDiameterField, "1,5"),
       "Materialdurchmesser ist ungültig.\rBitte nochmal eingeben."},
      {"blank after", ParameterSet::kCutOff, with(kPartingSpeedField, "40 "),
       "Die Drehzahl ist ungültig.\rBitte nochmal eingeben."},
      {"exponent",
       ParameterSet::kPartGeometry,
       {{kPartDiameterField, "20"}, {kTubeInnerDiameterField, "1e3"}, {kChamferField, "x"}},
       "Rohrinnendurchmesser ist ungültig.\rBitte nochmal eingeben."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh dialog per row, so no row sees the typed text or result of another.
    PartingParameters parting;
    Win32MissingParameterDialog dialog(parting, editor_);
    parting.parameter_set = row.asked;
    HWND window = dialog.create(nullptr);
    ASSERT_NE(window, nullptr);
    for (const auto& [id, text] : row.typed) set_control_text(window, id, text);
    ModalScript script(window);
    // The warning box needs an answer to return; the script supplies it and records the box.
    if (!row.message.empty()) script.answer(true);

    // The wparam is IDOK with a zero high word, as the Enter key sends it.
    SendMessageA(window, WM_COMMAND, IDOK, 0);

    if (row.message.empty()) {
      EXPECT_TRUE(script.boxes.empty());
      EXPECT_EQ(dialog.view().result(), 1);
      EXPECT_EQ((std::vector<double>{parting.material_diameter, parting.parting_feed,
                                     parting.part_length, parting.parting_speed,
                                     parting.parting_tool_width, parting.zero_point}),
                (std::vector<double>{40, 0.08, 12, 0.5, 3, -3}));
    } else {
      EXPECT_EQ(script.boxes, (std::vector<UserMessage>{
                                  {row.message, "", MessageButtons::kOk, MessageIcon::kWarning}}));
      // A rejected OK sets no result, so the dialog stays open for another try.
      EXPECT_FALSE(dialog.view().result().has_value()) << "the dialog stays open";
    }
    DestroyWindow(window);
  }
}

TEST_F(Win32MissingParameterDialogTest, AbortAsksWhetherToEndTheWholeRun) {
  struct Row {
    const char* name;
    UINT message;
    WPARAM parameter;
    bool yes;
  };
  // Only the No answer is tried for the close box. With either answer, the result checked below is
  // 0.
  const Row rows[] = {{"Abbruch, Yes", WM_COMMAND, IDCANCEL, true},
                      {"Abbruch, No", WM_COMMAND, IDCANCEL, false},
                      {"close box, No", WM_SYSCOMMAND, SC_CLOSE, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PartingParameters parting;
    Win32MissingParameterDialog dialog(parting, editor_);
    HWND window = dialog.create(nullptr);
    ASSERT_NE(window, nullptr);
    ModalScript script(window);
    script.answer(row.yes);

    // A WM_SYSCOMMAND SC_CLOSE posts its command instead of running it, so the pump below waits
    // until a result exists.
    SendMessageA(window, row.message, row.parameter, 0);
    // The close box posts its command; a modal loop would run it.
    pump_messages_until([&] { return dialog.view().result().has_value(); });

    EXPECT_EQ(script.boxes,
              (std::vector<UserMessage>{{std::string(kAbortRunQuestion), "", MessageButtons::kYesNo,
                                         MessageIcon::kQuestion}}));
    // Yes ends the whole run; No only skips this file.
    EXPECT_EQ(parting.abort_all, row.yes);
    EXPECT_EQ(parting.abort_file, !row.yes);
    EXPECT_EQ(dialog.view().result(), 0);
    DestroyWindow(window);
  }
}

// The editor gets the input's absolute path: started in the source folder, it would look
// for a relative one inside that folder a second time.
TEST_F(Win32MissingParameterDialogTest, ViewFileStartsTheEditorOnTheInputInTheSourceFolder) {
  // The source folder is made inside a scratch folder that goes away with `work`.
  ScopedWorkFolder work;
  const std::string source = join_path(from_path(work.path()), "alte Programme");
  fs::create_directory(to_path(source));
  const struct {
    const char* name;
    std::string source_folder, input_path;
  } rows[] = {
      {"absolute source folder", source, join_path(source, "WELLE 1.CNC")},
      {"relative source folder", "alte Programme", "alte Programme\\WELLE 1.CNC"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    PartingParameters parting;
    parting.source_folder = row.source_folder;
    parting.input_path = row.input_path;
    parting.parameter_set = ParameterSet::kPartGeometry;
    Win32MissingParameterDialog dialog(parting, editor_);
    HWND window = dialog.create(nullptr);
    ASSERT_NE(window, nullptr);
    const fs::path report = to_path(join_path(source, "editor_probe.txt"));
    // Removing the report first keeps the wait loop from seeing the file left by the previous row.
    fs::remove(report);

    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kViewFileButton, BN_CLICKED), 0);

    // The editor runs on its own; wait until it has written down how it was started.
    for (int i = 0; i < 500 && !fs::exists(report); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // In both rows the editor starts in the absolute source folder and gets the absolute input
    // path as one argument.
    EXPECT_EQ(read_file(report), source + "\n" + join_path(source, "WELLE 1.CNC") + "\n")
        << "the working folder, then the path as one argument";
    EXPECT_FALSE(dialog.view().result().has_value()) << "the dialog stays open";
    DestroyWindow(window);
  }
}

// An editor that does not start is named in a message over the dialog, rather than nothing
// happening: one that is not there, and one whose command line would not fit.
TEST_F(Win32MissingParameterDialogTest, ViewFileTellsWhenTheEditorDoesNotStart) {
  ScopedWorkFolder work;
  const std::string missing_editor = "TX8CONV-FEHLT.EXE";
  const struct {
    const char* name;
    std::string editor, input_path;
    bool too_long;
  } rows[] = {
      {"editor missing", missing_editor, "WELLE 1.CNC", false},
      {"command line too long", editor_, std::string(kCommandLineSize, 'p') + ".CNC", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    PartingParameters parting;
    parting.source_folder = from_path(work.path());
    parting.input_path = row.input_path;
    Win32MissingParameterDialog dialog(parting, row.editor);
    HWND window = dialog.create(nullptr);
    ASSERT_NE(window, nullptr);
    ModalScript script(window);
    // The answer only closes the warning box; the test then checks which box was shown.
    script.answer(false);

    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kViewFileButton, BN_CLICKED), 0);

    const UserMessage expected{editor_not_started_message(row.editor, row.too_long), "",
                               MessageButtons::kOk, MessageIcon::kWarning};
    EXPECT_EQ(script.boxes, std::vector<UserMessage>{expected});
    // The message names the editor in quotes, whichever way starting it failed.
    EXPECT_NE(expected.text.find("\"" + row.editor + "\""), std::string::npos);
    EXPECT_FALSE(dialog.view().result().has_value()) << "the dialog stays open";
    DestroyWindow(window);
  }
}

}  // namespace
}  // namespace tx8conv
