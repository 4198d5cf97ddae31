/*
 * Drives MissingParameterDialog through a ScriptedView and a RecordingShell, which record texts,
 * enabled states, title, messages, result and editor calls. Each test opens a dialog, types into
 * fields, sends a command id and then checks both the view and the PartingParameters record. Table
 * tests build a fresh view, record and dialog for each row, so no row sees another row's state.
 */
#include "ui/missing_parameter_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui/scripted_view.h"

namespace tx8conv {
namespace {

// The dialog's ids for the six cut-off fields and the three part-geometry fields; 150 is the
// material diameter, as the tests of invalid entries show.
const int kCutOffFields[] = {150, 155, 156, 157, 153, 159};
const int kGeometryFields[] = {154, 161, 151};

// The warning box that accept shows for a rejected field: the field's label, then a fixed sentence
// after a carriage return.
UserMessage invalid_box(const std::string& what) {
  return {what + " ist ungültig.\rBitte nochmal eingeben.", "", MessageButtons::kOk,
          MessageIcon::kWarning};
}

class MissingParameterDialogTest : public ::testing::Test {
 protected:
  MissingParameterDialogTest() {
    // A path with spaces, which must reach the title and the editor call unchanged.
    parting.input_path = "/werkstatt/alt programme/WELLE 1.CNC";
    parting.source_folder = "/werkstatt/alt programme";
  }
  // Types `text` into every field of the asked set.
  void fill_asked_set(const std::string& text) {
    if (parting.parameter_set == ParameterSet::kCutOff) {
      for (int id : kCutOffFields) view.texts[id] = text;
    } else {
      for (int id : kGeometryFields) view.texts[id] = text;
    }
  }

  std::vector<std::string> log;
  // Built from the real layout, so ids and control kinds match the shipped dialog.
  ScriptedView view{missing_parameter_layout(), log};
  RecordingShell shell{log};
  PartingParameters parting;
  // Declared last, so view, shell and parting are already constructed when the dialog binds its
  // references to them.
  MissingParameterDialog dialog{view, shell, parting};
};

TEST_F(MissingParameterDialogTest, OpeningShowsPresentValuesAndEnablesTheAskedSet) {
  struct Row {
    const char* name;
    ParameterSet asked;
    std::map<int, std::string> shown;  // fields not named here stay empty
  };
  // Both rows hold the same values, so only the enabled states may differ between them. 12.3456789
  // shows as 12.3457, 1000000 as 1e+06 and 0 as "0". The values left at the record's default stay
  // empty.
  const Row rows[] = {
      {"cut-off set, material diameter missing",
       ParameterSet::kCutOff,
       {{155, "0.08"}, {156, "12.3457"}, {157, "1e+06"}, {153, "3"}, {159, "0"}, {154, "20"}}},
      {"part-geometry set",
       ParameterSet::kPartGeometry,
       {{155, "0.08"}, {156, "12.3457"}, {157, "1e+06"}, {153, "3"}, {159, "0"}, {154, "20"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedView fresh(missing_parameter_layout(), log);
    PartingParameters asked;
    asked.input_path = parting.input_path;
    asked.parting_feed = 0.08;
    asked.part_length = 12.3456789;
    asked.parting_speed = 1000000;
    asked.parting_tool_width = 3;
    asked.zero_point = 0;
    asked.part_diameter = 20;
    asked.parameter_set = row.asked;
    // Both flags start set, so the test proves that open clears them.
    asked.abort_all = asked.abort_file = true;
    MissingParameterDialog opened(fresh, shell, asked);

    opened.open();

    EXPECT_EQ(fresh.title, parting.input_path);
    EXPECT_FALSE(asked.abort_all);
    EXPECT_FALSE(asked.abort_file);
    const bool cut_off = row.asked == ParameterSet::kCutOff;
    for (int id : kCutOffFields) EXPECT_EQ(fresh.enabled[id], cut_off) << id;
    for (int id : kGeometryFields) EXPECT_EQ(fresh.enabled[id], !cut_off) << id;
    for (int id : {150, 155, 156, 157, 153, 159, 154, 161, 151}) {
      const auto shown = row.shown.find(id);
      EXPECT_EQ(fresh.texts[id], shown == row.shown.end() ? "" : shown->second) << id;
    }
  }
}

TEST_F(MissingParameterDialogTest, OkAcceptsOnlyATextThatIsOneNumber) {
  struct Row {
    std::string text;
    bool valid;
    double value;  // when valid
  };
  // Only a bare decimal with an optional leading minus passes. "12." and ".5" pass, and "." reads
  // as 0. A sign of plus, spaces on either side, a comma, an exponent such as 1e3 and a letter O
  // all fail.
  const Row rows[] = {
      {"40", true, 40},    {"0.08", true, 0.08}, {"12.", true, 12}, {".5", true, 0.5},
      {".", true, 0},      {"-3", true, -3},     {"", false, 0},    {"+5", false, 0},
      {" 40", false, 0},   {"40 ", false, 0},    {"1,5", false, 0}, {"1e3", false, 0},
      {"1e+06", false, 0}, {"-", false, 0},      {"--5", false, 0}, {"4O", false, 0},
  };
  parting.parameter_set = ParameterSet::kCutOff;
  for (const Row& row : rows) {
    SCOPED_TRACE("'" + row.text + "'");
    ScriptedView fresh(missing_parameter_layout(), log);
    PartingParameters checked = parting;
    MissingParameterDialog dialog_under_test(fresh, shell, checked);
    dialog_under_test.open();
    // Every other cut-off field gets a valid "1", so field 150 alone decides the outcome.
    for (int id : kCutOffFields) fresh.texts[id] = "1";
    fresh.texts[150] = row.text;

    // Command 1 is the OK button.
    dialog_under_test.on_command(1);

    if (row.valid) {
      EXPECT_EQ(fresh.result, 1);
      EXPECT_TRUE(fresh.messages.empty());
      EXPECT_EQ(checked.material_diameter, row.value);
    } else {
      // No result means the dialog stayed open.
      EXPECT_FALSE(fresh.result.has_value());
      EXPECT_EQ(fresh.messages, std::vector<UserMessage>{invalid_box("Materialdurchmesser")});
    }
  }
}

TEST_F(MissingParameterDialogTest, OkReportsTheFirstInvalidFieldOfTheAskedSetOnly) {
  struct Row {
    const char* name;
    ParameterSet asked;
    std::vector<int> invalid;  // fields left empty
    std::string reported;
  };
  // Rows with two empty fields show that the first in reading order is reported: 150 before 155,
  // 155 before 159, 154 before 151 and 161 before 151.
  const Row rows[] = {
      {"two invalid", ParameterSet::kCutOff, {150, 155}, "Materialdurchmesser"},
      {"feed", ParameterSet::kCutOff, {155, 159}, "Vorschub zum Abstechen"},
      {"length", ParameterSet::kCutOff, {156}, "Teilelänge"},
      {"speed", ParameterSet::kCutOff, {157}, "Die Drehzahl"},
      {"tool width", ParameterSet::kCutOff, {153}, "Abstechstahlbreite"},
      {"zero point", ParameterSet::kCutOff, {159}, "Nullpunktwert"},
      {"part diameter", ParameterSet::kPartGeometry, {154, 151}, "Teiledurchmesser zum Abstechen"},
      {"tube", ParameterSet::kPartGeometry, {161, 151}, "Rohrinnendurchmesser"},
      {"chamfer", ParameterSet::kPartGeometry, {151}, "Abstechfase"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedView fresh(missing_parameter_layout(), log);
    PartingParameters checked;
    checked.parameter_set = row.asked;
    MissingParameterDialog dialog_under_test(fresh, shell, checked);
    dialog_under_test.open();
    // The other set stays empty: it is neither read nor checked.
    const bool cut_off = row.asked == ParameterSet::kCutOff;
    for (int id : cut_off
                      ? std::vector<int>(std::begin(kCutOffFields), std::end(kCutOffFields))
                      : std::vector<int>(std::begin(kGeometryFields), std::end(kGeometryFields)))
      fresh.texts[id] = "2";
    // An empty text is rejected, as the previous test shows.
    for (int id : row.invalid) fresh.texts[id] = "";

    dialog_under_test.on_command(1);

    EXPECT_EQ(fresh.messages, std::vector<UserMessage>{invalid_box(row.reported)});
    EXPECT_FALSE(fresh.result.has_value());
  }
}

TEST_F(MissingParameterDialogTest, EachValueIsStoredAsItsFieldIsRead) {
  parting.parameter_set = ParameterSet::kCutOff;
  parting.part_length = 7;
  dialog.open();
  fill_asked_set("5");
  view.texts[150] = "40";
  // Feed is read second, after material diameter; its leading number is stored before the
  // rejection ends the loop.
  view.texts[155] = "1e3";  // reads as 1, then rejected
  view.texts[156] = "x";

  dialog.on_command(1);

  EXPECT_EQ(parting.material_diameter, 40);
  EXPECT_EQ(parting.parting_feed, 1);
  // Untouched because reading stopped at field 155.
  EXPECT_EQ(parting.part_length, 7);  // never read
  EXPECT_FALSE(view.result.has_value());

  // The second OK reads fields 150 and 155 again, then stops at 156.
  view.texts[155] = "0.1";
  view.texts[156] = "x";  // no number at all: the old value stays
  dialog.on_command(1);
  EXPECT_EQ(parting.parting_feed, 0.1);
  EXPECT_EQ(parting.part_length, 7);

  // The third OK stores the whole set, including the "5" typed earlier into the zero point.
  view.texts[156] = "12.3457";
  dialog.on_command(1);
  EXPECT_EQ(view.result, 1);
  EXPECT_EQ(parting.part_length, 12.3457);
  EXPECT_EQ(parting.zero_point, 5);
  // The flags were cleared by open, and OK leaves them clear.
  EXPECT_FALSE(parting.abort_all || parting.abort_file);
}

TEST_F(MissingParameterDialogTest, AbortSetsExactlyOneFlagByTheAnswer) {
  const UserMessage question{"Soll die gesamte Konvertierung abgebrochen werden", "",
                             MessageButtons::kYesNo, MessageIcon::kQuestion};
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    ScriptedView fresh(missing_parameter_layout(), log);
    PartingParameters asked;
    MissingParameterDialog dialog_under_test(fresh, shell, asked);
    dialog_under_test.open();
    // Scripts the answer to the next message box.
    fresh.answer(yes);

    dialog_under_test.on_command(2);

    EXPECT_EQ(fresh.messages, std::vector<UserMessage>{question});
    EXPECT_EQ(asked.abort_all, yes);
    EXPECT_EQ(asked.abort_file, !yes);
    // The view closes with 0 whichever answer was given.
    EXPECT_EQ(fresh.result, 0);
  }
}

TEST_F(MissingParameterDialogTest, ViewFileOpensTheInputInTheSourceFolderAndStaysOpen) {
  dialog.open();

  // Command 152 is the view-file button.
  dialog.on_command(152);

  ASSERT_EQ(shell.editor_calls.size(), 1u);
  EXPECT_EQ(shell.editor_calls[0].file_path, parting.input_path);
  EXPECT_EQ(shell.editor_calls[0].working_folder, parting.source_folder);
  // The dialog stays open after the editor is started.
  EXPECT_FALSE(view.result.has_value());
}

}  // namespace
}  // namespace tx8conv
