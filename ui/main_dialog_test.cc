/*
 * Tests MainDialog over a ScriptedView, which keeps control texts, check and enable states, shown
 * boxes and the closing result, and over a RecordingShell that writes to the same log, so the log
 * gives the order of calls across both. A ScriptedResponder answers missing-parameter requests.
 * Each test or table row works in a fresh ScopedWorkFolder, which becomes the dialog's start-up
 * folder, and relative names such as "quelle" and "konvkonf.cfg" are created in it. Outcomes are
 * checked through the boxes shown, the result, the log and the files written.
 */
#include "ui/main_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/native_path.h"
#include "engine/test_support.h"
#include "frontend/input_checks.h"
#include "settings/saved_options.h"
#include "ui/scripted_view.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// A run whose mask matches no file in the source folder ends with this box, as in the rows below
// with an empty "quelle".
const UserMessage kNoFilesBox{std::string(kNoFilesMessage), "", MessageButtons::kOk,
                              MessageIcon::kNone};
const UserMessage kSucceededBox{std::string(kRunSucceededMessage), "", MessageButtons::kOk,
                                MessageIcon::kNone};

// The caption of the creation question and of the invalid-folder box is the folder exactly as
// typed.
UserMessage create_question(const std::string& folder) {
  return {"Das Verzeichnis ist nicht vorhanden.\rWollen Sie dieses erstellen ?", folder,
          MessageButtons::kYesNo, MessageIcon::kWarning};
}
UserMessage invalid_folder_box(const std::string& folder) {
  return {"Das angegebene Verzeichnis ist ungültig.\rBitte überprüfen Sie die Angaben.", folder,
          MessageButtons::kOk, MessageIcon::kWarning};
}
const UserMessage kInvalidMaskBox{
    "Die Dateimaske ist ungültig.\rDie Zeichen \\/:\"<>| dürfen nicht verwendet werden.", "",
    MessageButtons::kOk, MessageIcon::kNone};
// Unlike the mask message, this one also forbids * and ?: wildcards may stand in a mask but not in
// an extension.
const UserMessage kInvalidExtensionBox{
    "Die Dateierweiterung ist ungültig.\rDie Zeichen \\/:*?\"<>| dürfen nicht verwendet werden.",
    "", MessageButtons::kOk, MessageIcon::kNone};
const UserMessage kExtensionLengthBox{
    "Die Dateierweiterung ist ungültig.\rSie muss aus 1 bis 3 Zeichen bestehen.", "",
    MessageButtons::kOk, MessageIcon::kNone};

// A main dialog over a scripted view in a fresh current folder.
class MainDialogTest : public ::testing::Test {
 protected:
  // Opens the dialog; call after the options file (if any) is in place.
  void open() { dialog.open(); }
  // Fills the fields as a user would before pressing OK.
  void fill(const std::string& source, const std::string& target, const std::string& mask,
            const std::string& extension) {
    // The fields are set directly in the view, so fill must follow open(), which would overwrite
    // them from the options file.
    view.texts[kSourceFolderField] = source;
    view.texts[kTargetFolderField] = target;
    view.texts[kFileMaskField] = mask;
    view.texts[kExtensionField] = extension;
  }
  // The log from the first entry equal to `first` on.
  std::vector<std::string> log_from(const std::string& first) const {
    auto start = std::find(log.begin(), log.end(), first);
    return {start, log.end()};
  }
  bool options_saved() const { return fs::exists(work.path() / "konvkonf.cfg"); }

  // Declaration order is construction order: the log exists before the view and shell that append
  // to it, and the dialog comes last because it holds references to the view, shell and responder.
  ScopedWorkFolder work;
  std::vector<std::string> log;
  ScriptedView view{main_dialog_layout(), log};
  RecordingShell shell{log};
  ScriptedResponder responder;
  MainDialog dialog{view, shell, responder};
};

TEST_F(MainDialogTest, OpeningFillsTheFieldsFromTheOptionsFileOrTheDefaults) {
  struct Row {
    const char* name;
    bool file_present;
    SavedOptions stored;
  };
  // The stored values include non-ASCII text and the (nnn) notation, which must come back
  // unchanged; the last member is left empty.
  SavedOptions stored{"Quelle Ä", "Ziel ß", "*.NC", "TXD", "%(10)", "(3)", false, ""};
  const Row rows[] = {{"first start", false, SavedOptions{}}, {"saved inputs", true, stored}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScopedWorkFolder folder;
    if (row.file_present) save_saved_options((folder.path() / "konvkonf.cfg").string(), stored);
    ScriptedView fresh(main_dialog_layout(), log);
    MainDialog opened(fresh, shell, responder);
    opened.open();

    EXPECT_EQ(fresh.texts[kSourceFolderField], row.stored.source_folder);
    EXPECT_EQ(fresh.texts[kTargetFolderField], row.stored.target_folder);
    EXPECT_EQ(fresh.texts[kFileMaskField], row.stored.file_mask);
    EXPECT_EQ(fresh.texts[kExtensionField], row.stored.extension);
    EXPECT_EQ(fresh.texts[kPrefixField], row.stored.prefix);
    EXPECT_EQ(fresh.texts[kSuffixField], row.stored.suffix);
    EXPECT_EQ(fresh.checked[kRemoveM40M41Box], row.stored.remove_m40_m41);
    EXPECT_EQ(fresh.texts[kMapFileField], "Varsik.INI");
    // The start-up folder ends with a separator, so names such as the options file are joined to
    // it without adding one.
    EXPECT_EQ(opened.startup_folder(), folder.path().string() + kPathSeparator);
    // Every control the view knows is checked: exactly the four that open disables are off.
    for (const auto& [id, enabled] : fresh.enabled) {
      const bool waits = id == kProgressLabel || id == kMapFileField || id == kEditMapFileButton ||
                         id == kMapFileLabel;
      EXPECT_EQ(enabled, !waits) << "control " << id;
    }
  }
}

TEST_F(MainDialogTest, OkChecksFoldersMaskAndExtensionInOrder) {
  struct Row {
    const char* name;
    std::string target, mask, extension;
    std::vector<bool> answers;  // of the Yes/No boxes, in turn
    std::vector<UserMessage> boxes;
    bool runs;            // saved, ran and closed with 1
    bool target_present;  // afterwards
  };
  // Each row traces how far the checks get. A declined question stops at once and creates nothing,
  // and a created target stays even when the mask fails next. "fehlt/neu" fails because its parent
  // is missing and "datei" because a file has that name. "ABCDEFGH" is read as seven characters
  // and fails for its length, while "A.B" and an empty mask pass and run.
  const Row rows[] = {
      {"target declined", "neu", "*.CNC", "CN1", {false}, {create_question("neu")}, false, false},
      {"target created, then a bad mask",
       "neu",
       "a:b",
       "CN1",
       {true},
       {create_question("neu"), kInvalidMaskBox},
       false,
       true},
      {"target's parent missing",
       "fehlt/neu",
       "*.CNC",
       "CN1",
       {true},
       {create_question("fehlt/neu"), invalid_folder_box("fehlt/neu")},
       false,
       false},
      {"target name taken by a file",
       "datei",
       "*.CNC",
       "CN1",
       {true},
       {create_question("datei"), invalid_folder_box("datei")},
       false,
       true},
      {"four characters", "ziel", "*.CNC", "CNCX", {}, {kExtensionLengthBox}, false, true},
      {"empty extension", "ziel", "*.CNC", "", {}, {kExtensionLengthBox}, false, true},
      {"wildcard", "ziel", "*.CNC", "C?", {}, {kInvalidExtensionBox}, false, true},
      {"eight characters", "ziel", "*.CNC", "ABCDEFGH", {}, {kExtensionLengthBox}, false, true},
      {"dot inside", "ziel", "*.CNC", "A.B", {}, {kNoFilesBox}, true, true},
      {"plain", "ziel", "*.CNC", "T8D", {}, {kNoFilesBox}, true, true},
      {"empty mask", "ziel", "", "CN1", {}, {kNoFilesBox}, true, true},
      {"target created",
       "neu",
       "*.CNC",
       "CN1",
       {true},
       {create_question("neu"), kNoFilesBox},
       true,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScopedWorkFolder folder;
    // Each row gets a fresh, empty "quelle", so every row that runs ends with the no-files box.
    fs::create_directory("quelle");
    fs::create_directory("ziel");
    write_file("datei", "x");
    ScriptedView fresh(main_dialog_layout(), log);
    MainDialog checked(fresh, shell, responder);
    checked.open();
    fresh.texts[kSourceFolderField] = "quelle";
    fresh.texts[kTargetFolderField] = row.target;
    fresh.texts[kFileMaskField] = row.mask;
    fresh.texts[kExtensionField] = row.extension;
    // The Yes/No answers are queued before OK and are used in turn.
    for (bool answer : row.answers) fresh.answer(answer);

    checked.on_command(kOkButton);

    EXPECT_EQ(fresh.messages, row.boxes);
    // Saving happens only once all checks pass, so the options file marks exactly the rows that
    // ran.
    EXPECT_EQ(fs::exists(folder.path() / "konvkonf.cfg"), row.runs);
    EXPECT_EQ(fresh.result, row.runs ? std::optional<int>(1) : std::nullopt);
    EXPECT_EQ(fs::exists(row.target), row.target_present);
  }
}

TEST_F(MainDialogTest, MissingSourceFolderDoesNothingVisible) {
  open();
  fs::create_directory("ziel");
  fill("fehlt", "neu", "*.CNC", "CN1");

  dialog.on_command(kOkButton);

  EXPECT_TRUE(view.messages.empty());
  EXPECT_FALSE(view.result.has_value());
  EXPECT_FALSE(options_saved());
  // With the source missing, the target "neu" is never reached, so it is neither offered nor
  // created.
  EXPECT_FALSE(fs::exists("neu"));
}

TEST_F(MainDialogTest, RunSavesConvertsAndCloses) {
  open();
  fs::create_directory("quelle");
  fs::create_directory("ziel");
  // The file leads to one missing-parameter request, which the responder below answers.
  write_file("quelle/TEIL.CNC", "N10 L1/40\nN20 M41\nN30 G22 A8300\n");
  fill("quelle", "ziel", "*.CNC", "CN1");
  view.texts[kPrefixField] = "%(10)";
  view.texts[kSuffixField] = "(300)";  // invalid: stored as typed, nothing written
  view.checked[kRemoveM40M41Box] = true;
  responder.add([](PartingParameters& p) {
    p.part_length = 12;
    p.parting_tool_width = 3;
    p.parting_speed = 2000;
    p.parting_feed = 0.08;
    p.zero_point = 0;
  });
  // Only the calls made by the OK command are compared, from the wait cursor on.
  log.clear();

  dialog.on_command(kOkButton);

  const std::string input = join_path("quelle", "TEIL.CNC");
  // The first file is drawn at once, and nothing is held back when the request and the closing box
  // come, so each of them is preceded only by dropping the keys.
  EXPECT_EQ(log_from("wait cursor"),
            (std::vector<std::string>{"wait cursor", "enable 125", "text 124 " + input, "refresh",
                                      "discard keys",  // the request for the missing values
                                      "discard keys", "box " + std::string(kRunSucceededMessage),
                                      "restore cursor", "quit help", "close 1"}));
  EXPECT_EQ(view.messages, std::vector<UserMessage>{kSucceededBox});
  ASSERT_EQ(responder.asked.size(), 1u);
  EXPECT_EQ(responder.seen[0].input_path, input);
  EXPECT_EQ(responder.seen[0].material_diameter, 40);

  const std::string output = read_file("ziel/TEIL.CN1");
  EXPECT_EQ(output.substr(0, 2), "%\r") << output;
  EXPECT_NE(output.find("(N10 L1/40)"), std::string::npos) << output;
  // The checked box keeps M41 out of the output.
  EXPECT_EQ(output.find("M41"), std::string::npos) << output;
  EXPECT_NE(output.find("G217"), std::string::npos) << output;

  const SavedOptions saved = load_saved_options("konvkonf.cfg").options;
  EXPECT_EQ(saved.source_folder, "quelle");
  EXPECT_EQ(saved.target_folder, "ziel");
  EXPECT_EQ(saved.prefix, "%(10)");
  EXPECT_EQ(saved.suffix, "(300)");
  EXPECT_TRUE(saved.remove_m40_m41);
}

TEST_F(MainDialogTest, RunAsksAboutAnEntryThatCannotBeConvertedWhileShowingItsPath) {
  open();
  // A folder with a name that matches the mask passes the mask check but cannot be opened as
  // input.
  fs::create_directories("quelle/ORDNER.CNC");
  fs::create_directory("ziel");
  fill("quelle", "ziel", "*.CNC", "CN1");
  std::string shown_path;
  // The callback reads the progress line while the question is up, so it sees what the user sees
  // next to the box.
  view.answer([&](const UserMessage&) {
    shown_path = view.texts[kProgressLine];
    return false;
  });

  dialog.on_command(kOkButton);

  // The only entry failed and the user went on: the run ends without a closing message.
  const UserMessage question{
      error_question("ORDNER.CNC", describe(ConvertStatus::kInputOpenFailed)), "",
      MessageButtons::kYesNo, MessageIcon::kNone};
  EXPECT_EQ(view.messages, std::vector<UserMessage>{question});
  EXPECT_EQ(shown_path, join_path("quelle", "ORDNER.CNC"));
  EXPECT_EQ(view.result, 1);
}

// With a clock that stands still, the progress line is drawn for the first file only, then
// for the file that each box of the run is about, just before it, and the keys typed during
// the run are dropped before every box; the last file stands at the end.
TEST_F(MainDialogTest, RunDrawsTheProgressLineAtItsPaceAndReadiesEveryBoxOfTheRun) {
  fs::create_directory("quelle");
  fs::create_directory("ziel");
  for (const char* name : {"A.CNC", "C.CNC", "E.CNC", "F.CNC"})
    write_file(fs::path("quelle") / name, "N10 G1 C1\n");
  write_file("quelle/B.CNC", "N10 G22 A8300\n");
  fs::create_directories("quelle/D.CNC");  // cannot be converted: the error question
  const auto path = [](const char* name) { return join_path("quelle", name); };
  // B.CNC leads to a request; the responder logs it and drops that file.
  responder.add([&](PartingParameters& parting) {
    log.push_back("request " + parting.input_path);
    parting.abort_file = true;
  });
  view.answer(false);  // go on after D.CNC
  // A default time point, returned on every call, so time never moves for the pacer.
  const std::chrono::steady_clock::time_point frozen;
  MainDialog paced(view, shell, responder, [frozen] { return frozen; });
  paced.open();
  fill("quelle", "ziel", "*.CNC", "CN1");
  log.clear();

  paced.on_command(kOkButton);

  // Trace: A is drawn at once, and later files are held back until a box needs them. B is drawn
  // before its request and D before its error question; C and E are never drawn; F is drawn before
  // the closing box.
  EXPECT_EQ(
      log_from("wait cursor"),
      (std::vector<std::string>{
          "wait cursor", "enable 125", "text 124 " + path("A.CNC"), "refresh",
          "text 124 " + path("B.CNC"), "refresh", "discard keys", "request " + path("B.CNC"),
          "text 124 " + path("D.CNC"), "refresh", "discard keys",
          "box " + error_question("D.CNC", describe(ConvertStatus::kInputOpenFailed)),
          "text 124 " + path("F.CNC"), "refresh", "discard keys",
          "box " + std::string(kRunSucceededMessage), "restore cursor", "quit help", "close 1"}));
  EXPECT_EQ(view.texts[kProgressLine], path("F.CNC"));
}

TEST_F(MainDialogTest, FolderTextTheOptionsFileCannotHoldStopsBeforeTheRun) {
  open();
  fs::create_directory("quelle");
  // The folder is created so that the target check passes and the save is the first step to fail.
  fs::create_directory(to_path("ziel ł"));
  fill("quelle", "ziel ł", "*.CNC", "CN1");

  dialog.on_command(kOkButton);

  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_FALSE(view.messages[0].text.empty());
  EXPECT_EQ(view.messages[0].caption, "");
  EXPECT_EQ(view.messages[0].icon, MessageIcon::kWarning);
  EXPECT_FALSE(view.result.has_value());
  EXPECT_FALSE(options_saved());
  // No wait cursor means the run never started.
  EXPECT_EQ(std::count(log.begin(), log.end(), "wait cursor"), 0);
}

TEST_F(MainDialogTest, CancelClosesWithoutSavingAndEndsTheDialog) {
  open();
  fs::create_directory("quelle");
  fill("quelle", "quelle", "*.CNC", "CN1");
  log.clear();

  dialog.on_command(kCancelButton);
  dialog.on_command(kOkButton);  // a closed dialog takes no more commands

  // Abbruch only quits help and closes with 0.
  EXPECT_EQ(log, (std::vector<std::string>{"quit help", "close 0"}));
  EXPECT_FALSE(options_saved());
}

TEST_F(MainDialogTest, CommandsDuringTheRunAreIgnored) {
  open();
  fs::create_directory("quelle");
  // *.XYZ matches nothing, so the run's only box is the no-files box; the commands sent from
  // inside it arrive during the running phase and are dropped.
  fill("quelle", "quelle", "*.XYZ", "CN1");
  view.answer([&](const UserMessage&) {
    dialog.on_command(kCancelButton);
    dialog.on_command(kOkButton);
    return false;
  });

  dialog.on_command(kOkButton);

  EXPECT_EQ(view.messages, std::vector<UserMessage>{kNoFilesBox});
  // The dialog closes once, with 1 from the run, not with 0 from the Abbruch sent during it.
  EXPECT_EQ(view.result, 1);
}

TEST_F(MainDialogTest, BrowseSetsThePickedFolderOnly) {
  // 259 characters is the longest path a field read with kFieldCapacity keeps whole; one more is
  // refused.
  const std::string deep(259, 'd');
  const std::string umlauts = std::string(258, 'u') + "Ä";  // 259 characters, 260 bytes
  struct Row {
    const char* name;
    int button, field;
    std::optional<std::string> pick;
    std::string expected;
  };
  const Row rows[] = {
      {"source picked", kBrowseSourceButton, kSourceFolderField, "/tmp/neu", "/tmp/neu"},
      {"target picked", kBrowseTargetButton, kTargetFolderField, "/tmp/neu", "/tmp/neu"},
      {"cancelled", kBrowseSourceButton, kSourceFolderField, std::nullopt, "alt"},
      {"longest path", kBrowseTargetButton, kTargetFolderField, deep, deep},
      {"counted in characters", kBrowseTargetButton, kTargetFolderField, umlauts, umlauts},
      {"too long to read back whole", kBrowseSourceButton, kSourceFolderField, deep + "d", "alt"},
  };
  open();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    view.texts[row.field] = "alt";
    // One pick is queued per row and the picker's start folders are cleared, so each row sees only
    // its own call.
    shell.picks.push_back(row.pick);
    shell.picker_starts.clear();

    dialog.on_command(row.button);

    // The picker starts from the field's current text in every row, even when the pick is
    // cancelled or refused.
    EXPECT_EQ(shell.picker_starts, std::vector<std::string>{"alt"});
    EXPECT_EQ(view.texts[row.field], row.expected);
  }
  EXPECT_FALSE(view.result.has_value());
}

TEST_F(MainDialogTest, EditCommandOpensTheMapFileOfTheStartupFolder) {
  open();

  dialog.on_command(kEditMapFileButton);

  const std::string folder = work.path().string() + kPathSeparator;
  ASSERT_EQ(shell.editor_calls.size(), 1u);
  // The map file name is joined to the start-up folder, which is also the editor's working folder.
  EXPECT_EQ(shell.editor_calls[0].file_path, folder + "Varsik.INI");
  EXPECT_EQ(shell.editor_calls[0].working_folder, folder);
  EXPECT_FALSE(view.result.has_value());
}

// The options file's key "Protokoll" names the record of each run: a file, or a folder that
// gets a new file for each run; a setting that names neither is told and the run goes on.
TEST_F(MainDialogTest, RunWritesTheRecordThatTheOptionsFileNames) {
  fs::create_directory("quelle");
  fs::create_directory("ziel");
  fs::create_directory("protokolle");
  write_file("quelle/TEIL.CNC", "N10 G1 C1\n");
  // The setting names a .json or .html file, a folder, a .txt file the record cannot be, or a file
  // in a missing folder; the last two are told and the run goes on without a record.
  const struct {
    std::string setting;
    std::string_view file;  // empty: a new file in the folder "protokolle"
    bool told;
  } cases[] = {
      {"lauf.json", "lauf.json", false}, {"lauf.html", "lauf.html", false},
      {"protokolle", "", false},         {"lauf.txt", "", true},
      {"fehlt/lauf.json", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    std::vector<std::string> log_of_run;
    ScriptedView run_view{main_dialog_layout(), log_of_run};
    RecordingShell run_shell{log_of_run};
    MainDialog run_dialog{run_view, run_shell, responder};
    // An options file holding only the record key; open reads it and keeps the setting.
    write_file("konvkonf.cfg", "[opt]\r\nProtokoll=" + c.setting + "\r\n");
    run_dialog.open();
    run_view.texts[kSourceFolderField] = "quelle";
    run_view.texts[kTargetFolderField] = "ziel";
    run_view.texts[kFileMaskField] = "*.CNC";
    run_view.texts[kExtensionField] = "CN1";
    // The files are counted before the run, so a folder setting shows up as exactly one new file.
    const auto records_before = std::distance(fs::directory_iterator("protokolle"), {});
    run_dialog.on_command(kOkButton);
    // The conversion output is the same whether or not a record was written.
    EXPECT_EQ(read_file("ziel/TEIL.CN1"), "N10 G1 D1\r\n");
    // A message counts as the record's warning when it mentions "Protokoll".
    const bool told = std::any_of(
        run_view.messages.begin(), run_view.messages.end(),
        [](const UserMessage& m) { return m.text.find("Protokoll") != std::string::npos; });
    EXPECT_EQ(told, c.told);
    if (!c.file.empty()) {
      const std::string record = read_file(std::string(c.file));
      EXPECT_NE(record.find("TEIL.CNC"), std::string::npos) << record;
      EXPECT_NE(record.find("N10 G1 "), std::string::npos) << record;
    } else if (!c.told) {
      EXPECT_EQ(std::distance(fs::directory_iterator("protokolle"), {}), records_before + 1);
    }
    // The dialog keeps the key as it was.
    EXPECT_EQ(load_saved_options("konvkonf.cfg").options.record, c.setting);
  }
}

}  // namespace
}  // namespace tx8conv
