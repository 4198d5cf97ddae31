/*
 * Tests that show QtMissingParameterDialog without an owner, over a PartingParameters that the
 * fixture prepares, with message boxes answered by ScriptedBoxes. The constructor fills the fields
 * from `parting`, so each test sets its values and parameter set before open. Results are read
 * from `parting` (the values entered, the abort flags), the dialog's result and the boxes shown.
 * The "Datei anschauen" tests start shell scripts chosen through the TX8CONV_EDITOR and PATH
 * environment variables, and wait for the scripts' traces.
 */
#include "ui/qt/qt_missing_parameter_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>

#include "ui/qt/dialog_builder.h"
#include "ui/qt/qt_test_support.h"
#include "ui/scripted_view.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// Rounds pixels to dialog units. For example, 200 px with base 6 and per_base 4 gives 133.33,
// which becomes 133.
int to_units(int pixels, int base, int per_base) {
  return qRound(pixels * static_cast<double>(per_base) / base);
}

// A missing-parameter dialog shown for a request with scripted message boxes.
class QtMissingParameterDialogTest : public ::testing::Test {
 protected:
  QtMissingParameterDialogTest() {
    // The path contains a blank, and it becomes the window title.
    parting.input_path = "/werkstatt/TX8/WELLE 12.CNC";
    parting.source_folder = "/werkstatt/TX8";
  }
  QtMissingParameterDialog& open() {
    // Kept in a fixture member that is declared before `dialog`, so the services outlive the
    // dialog that was given them by reference.
    services = boxes.services();
    dialog = std::make_unique<QtMissingParameterDialog>(parting, services, nullptr);
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return *dialog;
  }
  QWidget& control(int id) { return *find_control(*dialog, id); }
  QLineEdit& field(int id) { return static_cast<QLineEdit&>(control(id)); }

  ScopedWorkFolder work;
  PartingParameters parting;
  ScriptedBoxes boxes;
  DialogServices services;
  std::unique_ptr<QtMissingParameterDialog> dialog;
};

TEST_F(QtMissingParameterDialogTest, EveryControlStandsWhereTheTemplatePutsIt) {
  struct Row {
    int id;
    const char* name;
    const char* kind;
    const char* text;
    int x, y, w, h;
  };
  const Row rows[] = {
      {1, "", "QPushButton", "OK", 104, 182, 122, 14},
      {2, "", "QPushButton", "Abbruch", 12, 182, 72, 14},
      {-1, "label_material_diameter", "QLabel", "Materialdurchmesser", 42, 36, 90, 8},
      {150, "", "QLineEdit", "", 136, 34, 62, 12},
      {-1, "label_parting_feed", "QLabel", "Vorschub zum Abstechen", 42, 51, 90, 8},
      {155, "", "QLineEdit", "0.08", 136, 49, 62, 12},
      {-1, "label_part_length", "QLabel", "Teilelänge", 42, 66, 90, 8},
      {156, "", "QLineEdit", "12.3457", 136, 64, 62, 12},
      {-1, "label_parting_speed", "QLabel", "Drehzahl zum Abstechen", 32, 81, 100, 8},
      {157, "", "QLineEdit", "1e+06", 136, 79, 62, 12},
      {-1, "label_parting_tool_width", "QLabel", "Abstechstahlbreite", 42, 96, 90, 8},
      {153, "", "QLineEdit", "3", 136, 94, 62, 12},
      {-1, "label_zero_point", "QLabel", "Nullpunktwert", 42, 111, 90, 8},
      {159, "", "QLineEdit", "0", 136, 109, 62, 12},
      {-1, "label_part_diameter", "QLabel", "Teiledurchmesser zum Abstechen", 26, 126, 106, 8},
      {154, "", "QLineEdit", "20", 136, 124, 62, 12},
      {-1, "label_tube_inner_diameter", "QLabel", "Rohrinnendurchmesser", 26, 141, 106, 8},
      {161, "", "QLineEdit", "", 136, 139, 62, 12},
      {-1, "label_chamfer", "QLabel", "Fase am abgestochenen Teil", 26, 156, 106, 8},
      {151, "", "QLineEdit", "", 136, 154, 62, 12},
      {-1, "notice", "QLabel",
       "Es fehlen Werte zur Konvertierung der Datei\nBitte tragen Sie diese nach!", 14, 4, 156, 19},
      {-1, "frame_values", "QFrame", "", 12, 24, 214, 152},
      {152, "", "QPushButton", "Datei anschauen", 162, 5, 64, 14},
  };
  // Values are set before open because the dialog reads them when it is built. They show in six
  // significant digits: 12.3456789 as "12.3457" and 1000000 as "1e+06".
  parting.parting_feed = 0.08;
  parting.part_length = 12.3456789;
  parting.parting_speed = 1000000;
  parting.parting_tool_width = 3;
  parting.zero_point = 0;
  parting.part_diameter = 20;
  parting.parameter_set = ParameterSet::kCutOff;
  open();
  const QFontMetrics metrics(dialog->font());
  const int base_width =
      (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 26) / 52;
  const int base_height = metrics.height();
  EXPECT_EQ(dialog->windowTitle(), "/werkstatt/TX8/WELLE 12.CNC");
  EXPECT_EQ(to_units(dialog->width(), base_width, 4), 243);
  EXPECT_EQ(to_units(dialog->height(), base_height, 8), 204);
  // Unlike the main dialog, this one has no caption help button.
  EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);

  for (const Row& row : rows) {
    const QString name = row.id == -1 ? QString(row.name) : control_name(row.id);
    SCOPED_TRACE(name.toStdString());
    auto* widget = dialog->findChild<QWidget*>(name);
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(widget->metaObject()->className(), row.kind);
    const QString text = shown_text(widget);
    EXPECT_EQ(text.toStdString(), row.text);
    const QRect box = widget->geometry();
    EXPECT_EQ(to_units(box.x(), base_width, 4), row.x);
    EXPECT_EQ(to_units(box.y(), base_height, 8), row.y);
    EXPECT_EQ(to_units(box.width(), base_width, 4), row.w);
    EXPECT_EQ(to_units(box.height(), base_height, 8), row.h);
    EXPECT_TRUE(widget->isVisible());
    // Every label is right-aligned against its field.
    if (name.startsWith("label_")) {
      EXPECT_TRUE(qobject_cast<QLabel*>(widget)->alignment() & Qt::AlignRight);
    }
  }

  // The frame lies behind the fields: a click on a field reaches the field.
  QTest::mouseClick(&field(155), Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), &field(155));
}

TEST_F(QtMissingParameterDialogTest, OnlyTheAskedSetIsEnabledAndTabWalksIt) {
  struct Row {
    ParameterSet asked;
    const char* tab_walk;  // from OK, once round
  };
  const Row rows[] = {
      {ParameterSet::kCutOff,
       "control_2 control_150 control_155 control_156 control_157 control_153 control_159 "
       "control_152 control_1"},
      {ParameterSet::kPartGeometry,
       "control_2 control_154 control_161 control_151 control_152 "
       "control_1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.asked));
    parting.parameter_set = row.asked;
    open();
    const bool cut_off = row.asked == ParameterSet::kCutOff;
    // Only the fields of the asked set are enabled; the others are disabled and skipped by Tab.
    for (int id : {150, 155, 156, 157, 153, 159}) EXPECT_EQ(control(id).isEnabled(), cut_off) << id;
    for (int id : {154, 161, 151}) EXPECT_EQ(control(id).isEnabled(), !cut_off) << id;
    // Labels stay enabled whichever set is asked.
    EXPECT_TRUE(dialog->findChild<QLabel*>("label_chamfer")->isEnabled());

    EXPECT_EQ(QApplication::focusWidget(), &control(1));
    QStringList visited;
    do {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << QApplication::focusWidget()->objectName();
    } while (QApplication::focusWidget() != &control(1) && visited.size() < 20);
    EXPECT_EQ(visited.join(' ').toStdString(), row.tab_walk);
  }
}

TEST_F(QtMissingParameterDialogTest, EnterInAFieldAcceptsOnlyWholeNumbers) {
  struct Row {
    QString typed;
    bool valid;
    double value;
  };
  // Accepted: digits with at most one leading '-' and one '.', where "." alone counts as 0.
  // Refused: '+', blanks, commas and exponents, including the "1e+06" form this dialog itself
  // shows for large values.
  const Row rows[] = {
      {"40", true, 40},    {"0.08", true, 0.08}, {"12.", true, 12}, {".5", true, 0.5},
      {".", true, 0},      {"-3", true, -3},     {"", false, 0},    {"+5", false, 0},
      {" 40", false, 0},   {"40 ", false, 0},    {"1,5", false, 0}, {"1e3", false, 0},
      {"1e+06", false, 0}, {"-", false, 0},      {"--5", false, 0},
  };
  parting.parameter_set = ParameterSet::kCutOff;
  for (const Row& row : rows) {
    SCOPED_TRACE("'" + row.typed.toStdString() + "'");
    boxes = ScriptedBoxes();
    open();
    // The other fields get valid values, so only field 150 can cause the refusal.
    for (int id : {155, 156, 157, 153, 159}) type_into(field(id), "1");
    type_into(field(150), row.typed);
    ASSERT_EQ(field(150).text(), row.typed);

    // Enter in a field acts as OK.
    QTest::keyClick(&field(150), Qt::Key_Return);

    if (row.valid) {
      EXPECT_FALSE(dialog->isVisible());
      EXPECT_EQ(dialog->result(), 1);
      // The value is written to `parting` only when every entry passes.
      EXPECT_EQ(parting.material_diameter, row.value);
      EXPECT_TRUE(boxes.shown.empty());
    } else {
      EXPECT_TRUE(dialog->isVisible());
      ASSERT_EQ(boxes.shown.size(), 1u);
      EXPECT_EQ(boxes.shown[0].text, "Materialdurchmesser ist ungültig.\rBitte nochmal eingeben.");
      EXPECT_EQ(boxes.shown[0].icon, MessageIcon::kWarning);
      EXPECT_EQ(boxes.owners[0], dialog.get());
    }
  }
}

TEST_F(QtMissingParameterDialogTest, EveryWayOutOtherThanOkSetsExactlyOneAbortFlag) {
  struct Row {
    const char* name;
    bool yes;
    std::function<void(QtMissingParameterDialog&)> leave;
  };
  // Abbruch, Esc and the close box all lead to the same question. Yes sets abort_all, No sets
  // abort_file, and the result is 0 either way.
  const Row rows[] = {
      {"Abbruch, Yes", true,
       [](QtMissingParameterDialog& d) { QTest::mouseClick(find_control(d, 2), Qt::LeftButton); }},
      {"Abbruch, No", false,
       [](QtMissingParameterDialog& d) { QTest::mouseClick(find_control(d, 2), Qt::LeftButton); }},
      {"Esc, Yes", true,
       [](QtMissingParameterDialog& d) { QTest::keyClick(find_control(d, 150), Qt::Key_Escape); }},
      {"close box, No", false, [](QtMissingParameterDialog& d) { d.close(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    boxes = ScriptedBoxes();
    boxes.answer(row.yes);
    open();

    row.leave(*dialog);

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(parting.abort_all, row.yes);
    EXPECT_EQ(parting.abort_file, !row.yes);
    const UserMessage question{"Soll die gesamte Konvertierung abgebrochen werden", "",
                               MessageButtons::kYesNo, MessageIcon::kQuestion};
    EXPECT_EQ(boxes.shown, std::vector<UserMessage>{question});
  }
}

TEST_F(QtMissingParameterDialogTest, ViewFileStartsTheEditorOnTheInputInTheSourceFolder) {
  const fs::path record = work.path() / "record.txt";
  const fs::path editor = work.path() / "editor.sh";
  // The script writes its working folder, its argument count and its arguments to a temporary
  // file, then renames it, so the test never reads a half-written record.
  write_file(editor,
             "#!/bin/sh\n{ pwd; echo \"$#\"; printf '%s\\n' \"$@\"; } > \"$0.tmp\"\n"
             "mv \"$0.tmp\" \"" +
                 record.string() + "\"\n");
  fs::permissions(editor, fs::perms::owner_all);
  // The dialog starts the program named by TX8CONV_EDITOR.
  qputenv("TX8CONV_EDITOR", QByteArray::fromStdString(editor.string()));
  struct Row {
    const char* name;
    std::string input_path;  // relative ones are taken from the start-up folder
    std::string expected_argument;
  };
  fs::create_directories(work.path() / "alte Programme");
  const std::string folder = (work.path() / "alte Programme").string();
  const Row rows[] = {
      {"path with blanks", folder + "/WELLE 12.CNC", folder + "/WELLE 12.CNC"},
      {"relative path", "alte Programme/WELLE 12.CNC", folder + "/WELLE 12.CNC"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Removed so that the wait below can only see this row's record.
    fs::remove(record);
    parting.input_path = row.input_path;
    parting.source_folder = "alte Programme";
    open();

    QTest::mouseClick(&control(152), Qt::LeftButton);

    // The editor is started without waiting for it, so the dialog stays open.
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(record); }, 10000));
    // The editor runs in the source folder with one absolute argument, so blanks in the path stay
    // within that one argument.
    EXPECT_EQ(read_file(record), folder + "\n1\n" + row.expected_argument + "\n");
  }
  // Unset so that later tests do not start this script.
  qunsetenv("TX8CONV_EDITOR");
}

// An editor that does not start, or starts and fails as xdg-open does when it finds no
// program for the file, is named in a message that says how to set one, rather than
// nothing happening.
TEST_F(QtMissingParameterDialogTest, ViewFileTellsWhatWasTriedWhenNoEditorStartsOrItFails) {
  const QByteArray path = qgetenv("PATH");
  const fs::path programs = work.path() / "programme";
  fs::create_directory(programs);
  // PATH holds only the test's own program folder, so only the scripts written there can be found.
  qputenv("PATH", QByteArray::fromStdString(programs.string()));
  const std::string failing_editor = (programs / "editor-scheitert").string();
  struct Row {
    const char* name;
    std::string editor;  // TX8CONV_EDITOR; empty: unset
    std::string tried;   // what the message must name
    int fails_with;      // the exit status of the program tried, when it is there; 0: missing
  };
  const Row rows[] = {
      {"no editor set, no desktop opener", "", "xdg-open", 0},
      {"the desktop opener finds no program", "", "xdg-open", 4},
      {"the editor set is missing", "/opt/fehlt/kate", "/opt/fehlt/kate", 0},
      {"the editor set fails", failing_editor, failing_editor, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(programs);
    fs::create_directory(programs);
    if (row.fails_with != 0) {
      // With no editor set, the failing script is written as xdg-open in the PATH folder;
      // otherwise it is written at the editor path.
      const fs::path program = row.editor.empty() ? programs / "xdg-open" : fs::path(row.editor);
      write_file(program, "#!/bin/sh\nexit " + std::to_string(row.fails_with) + "\n");
      fs::permissions(program, fs::perms::owner_all);
    }
    if (row.editor.empty()) {
      qunsetenv("TX8CONV_EDITOR");
    } else {
      qputenv("TX8CONV_EDITOR", QByteArray::fromStdString(row.editor));
    }
    boxes = ScriptedBoxes();
    // An absolute source folder, since the program is started there.
    parting.source_folder = work.path().string();
    open();

    QTest::mouseClick(&control(152), Qt::LeftButton);

    // A program that starts tells its failure when it ends, later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }, 10000));
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(boxes.shown.size(), 1u);
    const UserMessage& shown = boxes.shown[0];
    // The message puts the program tried in quotes and mentions TX8CONV_EDITOR=.
    EXPECT_NE(shown.text.find("\"" + row.tried + "\""), std::string::npos) << shown.text;
    EXPECT_NE(shown.text.find("TX8CONV_EDITOR="), std::string::npos) << shown.text;
    EXPECT_EQ(shown.caption, "");
    EXPECT_EQ(shown.icon, MessageIcon::kWarning);
    EXPECT_EQ(boxes.owners[0], dialog.get());
  }
  qunsetenv("TX8CONV_EDITOR");
  // Restores the PATH saved at the start for later tests.
  qputenv("PATH", path);
}

}  // namespace
}  // namespace tx8conv
