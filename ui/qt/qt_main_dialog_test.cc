/*
 * Tests that drive QtMainDialog through its real widgets, each in a fresh current folder, with the
 * message boxes answered by ScriptedBoxes through the services handed to the dialog. The dialog
 * reads the remembered inputs when it is constructed, so remember_folders must run before open.
 * The tests cover layout in dialog units, tab order, the OK checks, the dialog keys, help, the
 * folder chooser and the typing limit of the fields. Results are read back from the boxes shown
 * (text, caption, owner), the dialog's result and visibility, the options file on disk and the
 * converted files.
 */
#include "ui/qt/qt_main_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <QWhatsThis>
#include <filesystem>

#include "engine/batch.h"
#include "settings/saved_options.h"
#include "ui/help_map.h"
#include "ui/qt/dialog_builder.h"
#include "ui/qt/qt_test_support.h"
#include "ui/scripted_view.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// Expected message texts, each compared whole with what the logic shows; the \r between the two
// sentences is part of the expected text.
const std::string kCreateQuestion =
    "Das Verzeichnis ist nicht vorhanden.\rWollen Sie dieses erstellen ?";
const std::string kInvalidFolder =
    "Das angegebene Verzeichnis ist ungültig.\rBitte überprüfen Sie die Angaben.";
const std::string kInvalidMask =
    "Die Dateimaske ist ungültig.\rDie Zeichen \\/:\"<>| dürfen nicht verwendet werden.";
const std::string kInvalidExtension =
    "Die Dateierweiterung ist ungültig.\rDie Zeichen \\/:*?\"<>| dürfen nicht verwendet werden.";
const std::string kExtensionLength =
    "Die Dateierweiterung ist ungültig.\rSie muss aus 1 bis 3 Zeichen bestehen.";

// The pixels of `units` dialog units with `base` pixels per four (or eight) units.
int to_units(int pixels, int base, int per_base) {
  // Divides in double and rounds to nearest. For example, 200 px with base 6 and per_base 4 gives
  // 200 × 4 / 6 = 133.33, which becomes 133.
  return qRound(pixels * static_cast<double>(per_base) / base);
}

// A main dialog shown in a fresh current folder, with scripted message boxes.
class QtMainDialogTest : public ::testing::Test {
 protected:
  // Writes an options file whose source and target exist, so that OK gets to the run.
  void remember_folders(const std::string& extension = "CN1") {
    // Relative names, so both folders land in the work folder that the fixture made current.
    fs::create_directory("quelle");
    fs::create_directory("ziel");
    SavedOptions options;
    options.source_folder = "quelle";
    options.target_folder = "ziel";
    options.extension = extension;
    save_saved_options(std::string(kOptionsFileName), options);
  }
  // Opens the dialog (after the options file is in place) and shows it.
  QtMainDialog& open() {
    // The dialog gets its own copy of the services struct, so every box it shows is recorded in
    // `boxes` instead of opening on screen.
    dialog = std::make_unique<QtMainDialog>(boxes.services());
    dialog->show();
    // EXPECT, not ASSERT, because gtest allows ASSERT only in functions that return void.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return *dialog;
  }
  // The pointer is dereferenced without a check, so `id` must be one of the dialog's controls.
  QWidget& control(int id) { return *find_control(*dialog, id); }
  // An unchecked cast: only for the ids of line edits (120, 121, 126, 127, 129, 130, 132).
  QLineEdit& field(int id) { return static_cast<QLineEdit&>(control(id)); }
  void click(int id) { QTest::mouseClick(&control(id), Qt::LeftButton); }
  // True when the current folder holds an options file.
  bool options_saved() const { return fs::exists("konvkonf.cfg"); }
  // Changes the prefix field without moving the focus, to tell a later save apart.
  void mark_inputs() { field(126).setText("gespeichert"); }
  // Reads the prefix back from the file, which tells a save made after mark_inputs apart from the
  // options written by remember_folders.
  bool marked_inputs_saved() const {
    return load_saved_options("konvkonf.cfg").options.prefix == "gespeichert";
  }
  // Keeps the order in which the boxes were shown, so a test can check the sequence as well as the
  // texts.
  std::vector<std::string> shown_texts() const {
    std::vector<std::string> texts;
    for (const UserMessage& message : boxes.shown) texts.push_back(message.text);
    return texts;
  }

  // Members are destroyed in reverse order: the dialog goes first, before the scripted boxes it
  // was given and before the work folder object.
  ScopedWorkFolder work;
  ScriptedBoxes boxes;
  std::unique_ptr<QtMainDialog> dialog;
};

TEST_F(QtMainDialogTest, EveryControlStandsWhereTheTemplatePutsItWithTheFirstStartTexts) {
  // A row with id -1 is a static text found by its object name; a null `text` means the text is
  // only checked to be non-empty and on one line.
  struct Row {
    int id;
    const char* name;  // for a static text without an id
    const char* kind;
    const char* text;
    int x, y, w, h;
    bool enabled;
  };
  const Row rows[] = {
      {1, "", "QPushButton", "OK / Konvertieren", 192, 221, 108, 14, true},
      {2, "", "QPushButton", "Abbruch", 12, 221, 50, 14, true},
      {-1, "label_source_folder", "QLabel",
       "Verzeichnis/Ordner, in dem sich die zu konvertierenden Dateien befinden:", 14, 17, 236, 8,
       true},
      {132, "", "QLineEdit", "C:\\", 12, 28, 236, 12, true},
      {131, "", "QPushButton", "Ändern", 250, 28, 50, 12, true},
      {-1, "label_target_folder", "QLabel",
       "Verzeichnis/Ordner, in das die konvertieren Dateien gespeichert werden:", 14, 69, 236, 8,
       true},
      {129, "", "QLineEdit", "C:\\", 12, 87, 236, 12, true},
      {128, "", "QPushButton", "Ändern", 250, 87, 50, 12, true},
      {-1, "label_file_mask", "QLabel", "Dateimaske (z.B. *.CNC):", 13, 47, 80, 8, true},
      {130, "", "QLineEdit", "*.CNC", 94, 45, 154, 12, true},
      {124, "", "QLabel", "", 12, 203, 288, 11, true},
      {125, "", "QLabel", "Fortlauf der Konvertierung", 13, 193, 100, 8, false},
      {-1, "label_extension", "QLabel",
       "Neue Dateierweiterung, ohne Punkt eingeben (z.B. CNC):", 13, 106, 183, 8, true},
      {-1, "note_extension", "QLabel", "(ersetzt alle alten gültigen Erweiterungen)", 13, 114, 135,
       8, true},
      {127, "", "QLineEdit", "CN1", 197, 104, 28, 12, true},
      {-1, "note_target_folder", "QLabel", "(schon vorhandene Dateien werden überschrieben)", 14,
       77, 228, 8, true},
      {-1, "notice", "QLabel", nullptr, 10, 1, 288, 8, true},
      {-1, "label_prefix", "QLabel", "Evtl. Zeichenfolge am Anfang der neuen Datei:", 14, 145, 150,
       8, true},
      {126, "", "QLineEdit", "", 163, 143, 137, 12, true},
      {-1, "label_suffix", "QLabel", "Evtl. Zeichenfolge am Ende der neuen Datei:", 14, 159, 150, 8,
       true},
      {120, "", "QLineEdit", "", 163, 157, 137, 12, true},
      {133, "", "QLabel", "INI-Datei für die Konvertierungsoptionen (im Prog-Verz.):", 14, 128, 178,
       8, false},
      {121, "", "QLineEdit", "Varsik.INI", 192, 127, 64, 12, false},
      {122, "", "QPushButton", "Bearbeiten", 258, 127, 42, 12, false},
      {123, "", "QCheckBox", "M40 und M41-Befehle bei der Konvertierung entfernen", 14, 171, 186,
       12, true},
  };
  // The dialog must be open before its font is measured, because the expected units depend on that
  // font.
  open();
  const QFontMetrics metrics(dialog->font());
  // The average width of the 52 letters, rounded to nearest by adding half of 52 before dividing.
  // For example, letters totalling 312 px give (312 + 26) / 52 = 6.
  const int base_width =
      (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 26) / 52;
  // One vertical base unit is the font height; vertical dialog units are eighths of it and
  // horizontal units are quarters of the base width.
  const int base_height = metrics.height();
  EXPECT_EQ(dialog->font().pointSize(), 8);
  EXPECT_EQ(dialog->windowTitle(),
            QString("Dateien von Tx8 nach Tx8D konvertieren ® (Funktion ohne Gewähr)"));
  EXPECT_EQ(to_units(dialog->width(), base_width, 4), 317);
  EXPECT_EQ(to_units(dialog->height(), base_height, 8), 241);
  // Equal minimum and maximum size means the window cannot be resized.
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
  EXPECT_TRUE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
  EXPECT_FALSE(dialog->windowFlags() &
               (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

  for (const Row& row : rows) {
    // Controls with an id are looked up under the name control_name gives them.
    const QString name = row.id == -1 ? QString(row.name) : control_name(row.id);
    SCOPED_TRACE(name.toStdString());
    auto* widget = dialog->findChild<QWidget*>(name);
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(widget->metaObject()->className(), row.kind);
    const QString text = shown_text(widget);
    if (row.text != nullptr) {
      EXPECT_EQ(text.toStdString(), row.text);
    } else {
      EXPECT_FALSE(text.isEmpty());
      EXPECT_FALSE(text.contains('\n'));
    }
    const QRect box = widget->geometry();
    EXPECT_EQ(to_units(box.x(), base_width, 4), row.x);
    EXPECT_EQ(to_units(box.y(), base_height, 8), row.y);
    EXPECT_EQ(to_units(box.width(), base_width, 4), row.w);
    EXPECT_EQ(to_units(box.height(), base_height, 8), row.h);
    EXPECT_EQ(widget->isEnabled(), row.enabled);
    EXPECT_TRUE(widget->isVisible());
    // No push button may be default or autoDefault; otherwise QDialog would press it on Enter
    // itself, ahead of the dialog's own key handling that the dialog-keys test checks.
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      EXPECT_FALSE(button->isDefault());
      EXPECT_FALSE(button->autoDefault());
    }
  }
  EXPECT_TRUE(static_cast<QCheckBox&>(control(123)).isChecked());
  EXPECT_EQ(qobject_cast<QLabel*>(&control(124))->frameShadow(), QFrame::Sunken);
}

// The window manager shows the program's own drawing for the dialog and its boxes (the
// package's tx8conv.svg: a blue tile), not a generic icon.
TEST_F(QtMainDialogTest, WindowsShowTheProgramsIcon) {
  open();
  const QIcon icon = dialog->windowIcon();
  ASSERT_FALSE(icon.isNull());
  // Each size must be present as drawn, not only scaled from another size.
  for (const int size : {16, 32, 48, 256}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    // Between the arrow and the shaft, right of centre: the tile's blue.
    const QImage image = icon.pixmap(size).toImage();
    // The sampled point scales with the size. At 16 px it is (16·58/64, 16·24/64) = (14, 6) after
    // integer division; at 256 px it is (232, 96).
    EXPECT_EQ(image.pixelColor(size * 58 / 64, size * 24 / 64), QColor(0x1f, 0x4e, 0x79));
  }
  QMessageBox box(dialog.get());
  // Equal cache keys mean the box carries the dialog's icon itself, not just one that looks the
  // same.
  EXPECT_EQ(box.windowIcon().cacheKey(), icon.cacheKey());
}

TEST_F(QtMainDialogTest, TabWalksTheControlsInTemplateOrderFromOk) {
  open();
  // After opening, the focus starts on OK, not on the first field.
  EXPECT_EQ(QApplication::focusWidget(), &control(1));

  // The focus chain holds every tab stop, the disabled ones too.
  QStringList chain;
  // Walks the whole focus chain once round from OK and keeps only the widgets that take Tab focus,
  // including the disabled 121 and 122.
  QWidget* widget = &control(1);
  do {
    if (widget->focusPolicy() & Qt::TabFocus) chain << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != &control(1));
  EXPECT_EQ(chain.join(' ').toStdString(),
            "control_1 control_2 control_132 control_131 control_129 control_128 control_130 "
            "control_127 control_126 control_120 control_121 control_122 control_123");

  // Of the 13 tab stops, the disabled 121 and 122 are skipped, leaving 11, so the 11th Tab wraps
  // back to OK.
  QStringList visited;
  for (int i = 0; i < 11; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(visited.join(' ').toStdString(),
            "control_2 control_132 control_131 control_129 control_128 control_130 control_127 "
            "control_126 control_120 control_123 control_1");
}

TEST_F(QtMainDialogTest, OkWithAMissingSourceFolderDoesNothing) {
  open();
  // Only the target is typed; the source keeps its first-start text. OK then stops with no box, no
  // save and no created target, so the create question for the target is never reached.
  field(129).setText("ziel");

  click(1);

  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(options_saved());
  EXPECT_FALSE(fs::exists("ziel"));
}

TEST_F(QtMainDialogTest, MissingTargetFolderIsOfferedAndCreated) {
  struct Row {
    const char* name;
    std::string target;
    std::vector<std::string> texts;
    bool target_is_folder;  // afterwards
  };
  const Row rows[] = {
      {"created, then the mask fails", "neu", {kCreateQuestion, kInvalidMask}, true},
      {"parent missing", "fehlt/neu", {kCreateQuestion, kInvalidFolder}, false},
      {"name taken by a file", "datei", {kCreateQuestion, kInvalidFolder}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own folder and fresh boxes, so files, answers and records from one row
    // cannot reach the next.
    ScopedWorkFolder folder;
    fs::create_directory("quelle");
    write_file("datei", "x");
    boxes = ScriptedBoxes();
    // Yes to the create question. Whether the folder is then made depends on the row: "fehlt/neu"
    // has no parent, and "datei" is already a file.
    boxes.answer(true);
    open();
    type_into(field(132), "quelle");
    type_into(field(129), QString::fromStdString(row.target));
    // The ':' makes the mask invalid, so in the row where the folder is created the checks stop at
    // the mask, before anything runs.
    type_into(field(130), "*:*");

    click(1);

    EXPECT_EQ(shown_texts(), row.texts);
    ASSERT_EQ(boxes.shown.size(), 2u);
    // The create question uses the typed target as its caption and is owned by the main dialog.
    EXPECT_EQ(boxes.shown[0].caption, row.target);
    EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::kYesNo);
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::kWarning);
    EXPECT_EQ(boxes.owners[0], dialog.get());
    EXPECT_EQ(fs::is_directory(row.target), row.target_is_folder);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(options_saved());
  }
}

TEST_F(QtMainDialogTest, ExtensionIsCheckedAsItsFirstSevenCharacters) {
  struct Row {
    QString typed;
    std::string message;  // the one message shown
  };
  const Row rows[] = {{"CNCX", kExtensionLength},
                      {"", kExtensionLength},
                      {"C?", kInvalidExtension},
                      {"A.B", std::string(kNoFilesMessage)},
                      {"T8D", std::string(kNoFilesMessage)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed.toStdString());
    ScopedWorkFolder folder;
    remember_folders();
    boxes = ScriptedBoxes();
    open();
    type_into(field(127), row.typed);
    // Makes sure the field's width limit did not cut the typed text, so the message depends only
    // on the text.
    ASSERT_EQ(field(127).text(), row.typed);

    click(1);

    // The no-files message means the extension passed and the run started. With no input files the
    // dialog still closes with result 1. "A.B" passes because '.' is not among the forbidden
    // characters.
    const bool valid = row.message == kNoFilesMessage;
    EXPECT_EQ(shown_texts(), std::vector<std::string>{row.message});
    EXPECT_EQ(dialog->isVisible(), !valid);
    EXPECT_EQ(dialog->result(), valid ? 1 : 0);
  }
}

TEST_F(QtMainDialogTest, RememberedExtensionOfEightCharactersIsRefused) {
  // Eight characters written to the options file, so the text reaches the field without going
  // through typing.
  remember_folders("ABCDEFGH");
  open();
  EXPECT_EQ(field(127).text(), "ABCDEFGH");  // set by the program: whole, though wider

  // The length check applies to the whole text, even though the field could not have been typed
  // that long.
  click(1);

  EXPECT_EQ(shown_texts(), std::vector<std::string>{kExtensionLength});
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(QtMainDialogTest, DialogKeysGiveTheCommandsOfTheButtons) {
  struct Row {
    const char* name;
    int focus;  // 0: as the dialog opened
    Qt::Key key;
    int result;  // -1: stays open
  };
  const Row rows[] = {
      {"Enter right after opening", 0, Qt::Key_Return, 1},
      {"Enter in a field", 130, Qt::Key_Enter, 1},
      {"Enter on the check box", 123, Qt::Key_Return, 1},
      {"Enter on Abbruch", 2, Qt::Key_Return, 0},
      {"Enter on Ändern", 131, Qt::Key_Return, -1},
      {"Esc", 132, Qt::Key_Escape, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScopedWorkFolder folder;
    remember_folders();
    boxes = ScriptedBoxes();
    // The chooser returns nothing, as if cancelled, so Enter on "Ändern" opens it once and leaves
    // the dialog open with its field unchanged.
    int chooser_calls = 0;
    DialogServices services = boxes.services();
    services.choose_folder = [&](QWidget*, const QString&, const QString&) {
      ++chooser_calls;
      return std::optional<QString>();
    };
    dialog = std::make_unique<QtMainDialog>(services);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Changes the prefix after opening, so any save caused by the key can be detected.
    mark_inputs();
    if (row.focus != 0) control(row.focus).setFocus();

    QTest::keyClick(QApplication::focusWidget(), row.key);

    // Enter acts as OK everywhere except on Abbruch (cancel, result 0) and on "Ändern" (browse).
    // OK with remembered folders and no files shows the no-files message, saves the inputs and
    // closes with 1. Esc cancels without saving.
    EXPECT_EQ(dialog->isVisible(), row.result == -1);
    if (row.result != -1) {
      EXPECT_EQ(dialog->result(), row.result);
    }
    EXPECT_EQ(marked_inputs_saved(), row.result == 1);
    EXPECT_EQ(chooser_calls, row.focus == 131 ? 1 : 0);
    EXPECT_EQ(shown_texts(), row.result == 1
                                 ? std::vector<std::string>{std::string(kNoFilesMessage)}
                                 : std::vector<std::string>{});
  }
}

TEST_F(QtMainDialogTest, CloseBoxClosesWithoutSaving) {
  remember_folders();
  open();
  mark_inputs();

  // QDialog's close goes through reject, which this dialog treats as Abbruch: result 0 and no
  // save.
  dialog->close();

  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), 0);
  EXPECT_FALSE(marked_inputs_saved());
}

TEST_F(QtMainDialogTest, RunConvertsTheFolderWithRealModalWindowsAndCloses) {
  remember_folders();
  write_file("quelle/TEIL.CNC", "N10 L1/40\nN20 G22 A8300\n");
  // TEIL.CNC leads to the missing-parameter dialog; ZWEI.CNC must come through with only its line
  // ends changed.
  write_file("quelle/ZWEI.CNC", "N10 G1 X20\nN20 G71 A12\n");  // and no map
  dialog = std::make_unique<QtMainDialog>();                   // the real message boxes
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));

  std::string progress_during_request;
  bool label_enabled_during_run = false;
  // The callbacks run inside the click on OK below, while the run is still going, which is why
  // they can read the progress label and cursor mid-run.
  when_modal_opens([&](QWidget* modal) {
    // The missing-parameter dialog over the main dialog, for the first file.
    EXPECT_EQ(modal->parentWidget(), dialog.get());
    EXPECT_EQ(modal->windowTitle(), "quelle/TEIL.CNC");
    // During the request the progress label shows the file being converted, the label above it is
    // enabled, and the override cursor is the arrow.
    progress_during_request = qobject_cast<QLabel*>(&control(124))->text().toStdString();
    label_enabled_during_run = control(125).isEnabled();
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    EXPECT_EQ(static_cast<QLineEdit*>(find_control(*modal, 150))->text(), "40");
    // Fills the remaining cut-off fields. Field 150 arrives already holding 40 and is left as it
    // is.
    const std::pair<int, QString> values[] = {
        {155, "0.08"}, {156, "12"}, {157, "2000"}, {153, "3"}, {159, "0"}};
    for (const auto& [id, text] : values) {
      type_into(*static_cast<QLineEdit*>(find_control(*modal, id)), text);
    }
    // Registered before the parameter dialog's OK, so it catches the closing message that the run
    // shows after the last file.
    when_modal_opens([](QWidget* closing) {
      auto* box = qobject_cast<QMessageBox*>(closing);
      ASSERT_NE(box, nullptr);
      // The closing message counts the call left as it was and names the map looked for.
      const QStringList lines = box->text().split(u'\n');
      ASSERT_EQ(lines.size(), 3) << box->text().toStdString();
      EXPECT_EQ(lines[0], QString::fromUtf8(kRunSucceededMessage.data()));
      EXPECT_EQ(lines[1], "1 Unterprogrammaufruf blieb ohne Zuordnung unverändert.");
      EXPECT_TRUE(lines[2].startsWith("Die Zuordnungsdatei \"")) << lines[2].toStdString();
      EXPECT_TRUE(lines[2].endsWith("Varsik.INI\" wurde nicht gefunden."))
          << lines[2].toStdString();
      EXPECT_TRUE(shows_blank_caption(*box)) << box->windowTitle().toStdString();
      EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    // OK on the parameter dialog lets the run go on to the next file.
    QTest::mouseClick(find_control(*modal, 1), Qt::LeftButton);
  });

  // The whole run, including both modal windows, happens inside this click.
  click(1);

  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), 1);
  EXPECT_EQ(progress_during_request, "quelle/TEIL.CNC");
  EXPECT_TRUE(label_enabled_during_run);
  // After the run no override cursor is left in place.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The typed 0.08 and 12 and the pre-filled 40 appear in TEIL's output.
  EXPECT_NE(read_file("ziel/TEIL.CN1").find("N217G217D40F0.08T12"), std::string::npos);
  // ZWEI's content is copied unchanged except that each line now ends in \r\n.
  EXPECT_EQ(read_file("ziel/ZWEI.CN1"), "N10 G1 X20\r\nN20 G71 A12\r\n");
  // After the run the progress label keeps the path of the last file handled.
  EXPECT_EQ(qobject_cast<QLabel*>(&control(124))->text(), "quelle/ZWEI.CNC");
}

TEST_F(QtMainDialogTest, HelpShowsTheTopicOfTheControlOrNothing) {
  // Finds the help popup among the visible top-level windows by its object name; returns null when
  // none is showing.
  auto popup = [] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() == kHelpPopupName && window->isVisible())
        return qobject_cast<QLabel*>(window);
    }
    return static_cast<QLabel*>(nullptr);
  };
  struct Row {
    const char* name;
    int id;
    bool whats_this;        // a click in "What's This?" mode; otherwise F1 with the focus there
    std::uint32_t context;  // 0: nothing shown
  };
  const Row rows[] = {
      {"F1 in the source folder", 132, false, 1000},
      {"F1 on the check box", 123, false, 1008},
      {"F1 on OK", 1, false, 0},
      {"progress line", 124, true, 1009},
      {"its disabled label", 125, true, 1009},
      {"Abbruch", 2, true, 0},
  };
  open();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.whats_this) {
      // Shift+F1 starts "What's This?" mode, one click on a control ends it, and the click works
      // on the disabled label 125 too.
      QTest::keyClick(dialog.get(), Qt::Key_F1, Qt::ShiftModifier);
      ASSERT_TRUE(QWhatsThis::inWhatsThisMode());
      QTest::mouseClick(&control(row.id), Qt::LeftButton);
      EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    } else {
      control(row.id).setFocus();
      QTest::keyClick(&control(row.id), Qt::Key_F1);
    }
    QLabel* shown = popup();
    // A context of 0 means the control has no topic, and no popup may appear.
    if (row.context == 0) {
      EXPECT_EQ(shown, nullptr);
    } else {
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->text().toStdString(), help_topic(row.context));
      // Closed so that the next row's lookup cannot find this row's popup.
      shown->close();
    }
  }
  // Asking for help never closes the main dialog.
  EXPECT_TRUE(dialog->isVisible());

  control(132).setFocus();
  QTest::keyClick(&control(132), Qt::Key_F1);
  ASSERT_NE(popup(), nullptr);
  dialog->close();  // closing ends the help too
  EXPECT_EQ(popup(), nullptr);
}

TEST_F(QtMainDialogTest, BrowseOpensTheChooserAtTheFieldAndKeepsTheFieldWhenCancelled) {
  std::vector<std::pair<QString, QString>> opened;  // title, start folder
  std::optional<QString> next_choice = "/srv/cnc/neu";
  DialogServices services = boxes.services();
  // Records each chooser's owner, title and start folder, and answers with next_choice, where
  // nullopt means cancelled.
  services.choose_folder = [&](QWidget* owner, const QString& title, const QString& start) {
    EXPECT_EQ(owner, dialog.get());
    opened.emplace_back(title, start);
    return next_choice;
  };
  dialog = std::make_unique<QtMainDialog>(services);
  dialog->show();
  field(129).setText("/srv/cnc/alt");

  // 128 is the target's "Ändern": the choice replaces the target field's text.
  click(128);
  EXPECT_EQ(field(129).text(), "/srv/cnc/neu");
  next_choice.reset();
  // 131 is the source's "Ändern"; cancelled, it leaves the source field at its first-start text.
  click(131);
  EXPECT_EQ(field(132).text(), "C:\\");

  ASSERT_EQ(opened.size(), 2u);
  // The title is "Aktuelles Verzeichnis:", a line break and the field's text; the start folder is
  // the field's text.
  EXPECT_EQ(opened[0].first, "Aktuelles Verzeichnis:\n/srv/cnc/alt");
  EXPECT_EQ(opened[0].second, "/srv/cnc/alt");
  EXPECT_EQ(opened[1].first, "Aktuelles Verzeichnis:\nC:\\");
}

// The real chooser opens over the dialog, which stands near the top left of the screen,
// with the field's folder selected, on the screen and in a size of its own: its folder list
// shows every column whole in German (no "Ver…nis" for "Verzeichnis") and does not scroll
// sideways. OK at once gives that folder back.
TEST_F(QtMainDialogTest, BrowseOpensTheRealChooserOverTheDialogWithTheFieldsFolderSelected) {
  QTranslator translator;
  // Without Qt's German texts the column titles and the OK button text checked below would not be
  // German.
  ASSERT_TRUE(install_german_qt_texts(translator)) << "Qt's German translations are missing";
  remember_folders();
  open();
  // Absolute, because the real chooser hands back absolute paths.
  const QString target = QDir::current().absoluteFilePath("ziel");
  QRect chooser_frame;
  QStringList selected;
  when_modal_opens([&](QWidget* chooser) {
    chooser_frame = chooser->frameGeometry();
    // The chooser window holds a QFileDialog as a child, and its tree view lists the folders.
    auto* folders = chooser->findChild<QFileDialog*>();
    ASSERT_NE(folders, nullptr);
    selected = folders->selectedFiles();
    auto* list = folders->findChild<QTreeView*>();
    ASSERT_NE(list, nullptr);
    // Waits until the listing has two rows, quelle and ziel, since the model fills its rows
    // asynchronously.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }));
    QApplication::processEvents();  // the columns take the width of the listing
    EXPECT_EQ(list->model()->index(0, 2, list->rootIndex()).data().toString(), "Verzeichnis");
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "the list scrolls sideways";
    for (int column = 0; column < list->model()->columnCount(); ++column) {
      SCOPED_TRACE(column);
      const int needed = static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column);
      EXPECT_GE(list->header()->sectionSize(column), needed) << "the column is cut";
    }
    for (QPushButton* button : folders->findChildren<QPushButton*>()) {
      // The OK button is found by its text, which relies on the German translation installed
      // above.
      if (button->text() == "OK") QTest::mouseClick(button, Qt::LeftButton);
    }
  });

  click(128);

  // The chooser's whole frame must fit within the screen's available area and overlap the main
  // dialog.
  EXPECT_TRUE(dialog->screen()->availableGeometry().contains(chooser_frame))
      << "chooser at " << chooser_frame.x() << "," << chooser_frame.y() << " "
      << chooser_frame.width() << "x" << chooser_frame.height();
  EXPECT_TRUE(chooser_frame.intersects(dialog->frameGeometry()));
  EXPECT_EQ(selected, QStringList{target});
  EXPECT_EQ(field(129).text(), target);
  // Removed before the local translator is destroyed.
  QCoreApplication::removeTranslator(&translator);
}

TEST_F(QtMainDialogTest, TypingStopsAtTheVisibleWidthOfAField) {
  open();
  QLineEdit& extension = field(127);
  // Typing stops once the next character would no longer fit in the field, so fewer than 20 'W'
  // arrive.
  type_into(extension, QString(20, 'W'));
  const QString typed = extension.text();
  EXPECT_GT(typed.size(), 0);
  EXPECT_LT(typed.size(), 20);
  EXPECT_LE(extension.fontMetrics().horizontalAdvance(typed), extension.width());

  // A text set by the program stays whole; it can still be shortened, not lengthened.
  static_cast<FieldEdit&>(extension).show_text(QString(20, 'W'));
  extension.setFocus();
  extension.end(false);
  // Adding to an over-wide text is refused, while Backspace still shortens it.
  QTest::keyClick(&extension, Qt::Key_A);
  EXPECT_EQ(extension.text(), QString(20, 'W'));
  QTest::keyClick(&extension, Qt::Key_Backspace);
  EXPECT_EQ(extension.text(), QString(19, 'W'));
}

}  // namespace
}  // namespace tx8conv
