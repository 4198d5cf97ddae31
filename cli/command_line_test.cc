/*
 * Tests the command line of tx8conv in four parts: parse_command_line turns an argument list into
 * a ParsedCommandLine, prepare_run fills every option not given from the saved options or the
 * dialog's defaults and checks them in the dialog's order, print_notices writes the resulting
 * notices, and exit_status maps a BatchSummary to the process status. Each PrepareRunTest gets a
 * temporary folder of its own, holding "src", "out" and a plain "file", and uses it as the startup
 * folder, so that "konvkonf.cfg" and "Varsik.INI" are looked up there. Tests on unread settings
 * files loop over the cases from settings_file_cases and build the expected German text with
 * unread_file_text.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "base/native_path.h"
#include "base/settings_file_cases.h"
#include "engine/subroutine_map.h"
#include "engine/test_support.h"
#include "frontend/input_checks.h"
#include "settings/saved_options.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// Every value option is given once, in both short and long forms, and the second half checks that
// an empty list leaves each of these fields unset, so that prepare_run must take them from
// elsewhere.
TEST(ParseCommandLineTest, ReadsEveryOption) {
  const ParsedCommandLine parsed = parse_command_line(
      {"-s",    "in",        "--target", "out",       "-m",    "*.NC",           "--ext",
       "T8D",   "--prefix",  "(37)(10)", "--suffix",  "",      "--keep-m40-m41", "--map",
       "m.ini", "--options", "o.cfg",    "--missing", "abort", "--threads",      "3",
       "-n",    "-q"});
  ASSERT_EQ(parsed.status, ParseStatus::kRun) << parsed.text;
  const CommandLineArguments& a = parsed.arguments;
  EXPECT_EQ(a.source_folder, "in");
  EXPECT_EQ(a.target_folder, "out");
  EXPECT_EQ(a.file_mask, "*.NC");
  EXPECT_EQ(a.extension, "T8D");
  EXPECT_EQ(a.prefix, "(37)(10)");
  EXPECT_EQ(a.suffix, "") << "an empty text given is not a text left out";
  // --keep-m40-m41 stores an explicit false, not an empty optional, so it overrides a saved "on".
  EXPECT_EQ(a.remove_m40_m41, false);
  EXPECT_EQ(a.map_file, "m.ini");
  EXPECT_EQ(a.options_file, "o.cfg");
  EXPECT_EQ(a.missing, MissingValuesMode::kAbort);
  EXPECT_EQ(a.threads, 3);
  EXPECT_TRUE(a.dry_run);
  EXPECT_TRUE(a.quiet);

  // An empty argument list is a valid run; this is what lets a bare "tx8conv" repeat the last
  // dialog run.
  const ParsedCommandLine bare = parse_command_line({});
  ASSERT_EQ(bare.status, ParseStatus::kRun);
  EXPECT_FALSE(bare.arguments.source_folder || bare.arguments.target_folder ||
               bare.arguments.file_mask || bare.arguments.extension || bare.arguments.prefix ||
               bare.arguments.suffix || bare.arguments.remove_m40_m41 || bare.arguments.map_file ||
               bare.arguments.options_file || bare.arguments.missing || bare.arguments.threads ||
               bare.arguments.dry_run || bare.arguments.quiet);
}

// Each case checks only the status and that one part of the text appears, so the wording around
// that part may change without breaking the test.
TEST(ParseCommandLineTest, ShowsTextsAndRejectsBadArguments) {
  struct Case {
    std::vector<std::string> args;
    ParseStatus status;
    std::string text;  // a part of the text
  };
  // Positional arguments are refused, the threads count must lie between 0 and 64 (so "65" and
  // "-1" both fail), and a switch given with "=value" is invalid. The unknown-argument text
  // carries a help hint after a "\r" line break, while the help text itself breaks lines with
  // "\n".
  const Case cases[] = {
      {{"--help"}, ParseStatus::kShowText, "Aufruf: tx8conv [OPTIONEN]"},
      {{"-h"}, ParseStatus::kShowText, "-n,--dry-run"},
      {{"--version"}, ParseStatus::kShowText, "tx8conv " TX8CONV_VERSION_FOR_TEST "\n"},
      {{"-s"}, ParseStatus::kInvalid, "Die Option --source braucht einen Wert."},
      {{"--missing"}, ParseStatus::kInvalid, "Die Option --missing braucht einen Wert."},
      {{"--missing", "later"},
       ParseStatus::kInvalid,
       "Für --missing sind nur ask, skip und abort erlaubt, nicht \"later\"."},
      {{"--remove-m40-m41", "--keep-m40-m41"},
       ParseStatus::kInvalid,
       "Die Optionen --remove-m40-m41 und --keep-m40-m41 schließen einander aus."},
      {{"in", "out"}, ParseStatus::kInvalid, "Unbekanntes Argument: in"},
      {{"--bogus"}, ParseStatus::kInvalid, "Unbekanntes Argument: --bogus"},
      {{"-x"}, ParseStatus::kInvalid, "\rHilfe: tx8conv --help"},
      {{"--quiet=maybe"}, ParseStatus::kInvalid, "Der Wert ist ungültig: --quiet = maybe"},
      {{"--threads", "zwei"},
       ParseStatus::kInvalid,
       "Für --threads ist eine Zahl von 0 bis 64 nötig, nicht \"zwei\"."},
      {{"--threads", "65"}, ParseStatus::kInvalid, "nicht \"65\""},
      {{"--threads", "-1"}, ParseStatus::kInvalid, "--threads"},
      {{"--help"}, ParseStatus::kShowText, "keine von ihnen\nkonvertiert"},
  };
  for (const Case& c : cases) {
    // The first argument names the case; the two --help cases share that name and are told apart
    // by their texts.
    SCOPED_TRACE(c.args.front());
    const ParsedCommandLine parsed = parse_command_line(c.args);
    EXPECT_EQ(parsed.status, c.status);
    EXPECT_NE(parsed.text.find(c.text), std::string::npos) << parsed.text;
  }
}

// Both value options and the value choice of --missing keep their last occurrence, and a single
// --remove-m40-m41 yields true.
TEST(ParseCommandLineTest, TheLastOfARepeatedOptionCounts) {
  const ParsedCommandLine parsed = parse_command_line(
      {"-s", "a", "-s", "b", "--missing", "skip", "--missing", "ask", "--remove-m40-m41"});
  ASSERT_EQ(parsed.status, ParseStatus::kRun) << parsed.text;
  EXPECT_EQ(parsed.arguments.source_folder, "b");
  EXPECT_EQ(parsed.arguments.missing, MissingValuesMode::kAsk);
  EXPECT_EQ(parsed.arguments.remove_m40_m41, true);
}

class PrepareRunTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path();  // a folder of its own, so that parallel builds do not meet
    fs::create_directories(dir_ / "src");
    fs::create_directories(dir_ / "out");
    // A regular file where a folder is expected, so that the checks can show that a file is not
    // taken for a folder.
    std::ofstream(dir_ / "file") << "x";
    // The startup folder ends with a separator, as RunEnvironment requires, so that default file
    // names are appended to it directly.
    environment_.startup_folder = dir_.string() + kPathSeparator;
  }

  // Absolute paths inside the test folder, so that expected messages can quote them exactly as
  // prepare_run does.
  std::string at(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps "\r\n" line ends unchanged on every platform, which the saved-options
    // files here rely on.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Arguments for folders inside the test folder that pass every check.
  CommandLineArguments valid_arguments() const {
    CommandLineArguments a;
    a.source_folder = at("src");
    a.target_folder = at("out");
    a.file_mask = "*.CNC";
    a.extension = "CN1";
    a.prefix = "";
    a.suffix = "";
    return a;
  }
  // Joins the error texts without a separator; the tests expect at most one error, since an error
  // ends the notice list.
  std::string errors_of(const PreparedRun& prepared) {
    std::string errors;
    for (const Notice& notice : prepared.notices)
      if (notice.kind == Notice::Kind::kError) errors += notice.text;
    return errors;
  }

  TempFolder folder_;
  fs::path dir_;
  RunEnvironment environment_;
};

// Most failing cases also carry a later bad input, for example "source missing, mask bad", to show
// that only the first failing check in the dialog's order is reported.
TEST_F(PrepareRunTest, ChecksInTheDialogsOrderAndWritesNothingOnFailure) {
  struct Case {
    std::string name;
    std::string source, target, mask, extension, prefix, suffix;
    std::string error;  // the one error, exactly; empty: the run is ready
  };
  // The folder message that follows the target-folder line in both target cases.
  const std::string m4 = kInvalidFolderMessage.data();
  // "no/such" fails because its parent is missing, while "new" has an existing parent and passes
  // the target check. Extension length is not counted in UTF-8 bytes: "ÄÖÜ" (six bytes) passes
  // while "CNCX" fails, and so do "" and "ABCDEFGH". The last case has a valid prefix "%" but a
  // suffix with a character outside Windows-1252.
  const Case cases[] = {
      {"valid", "src", "out", "*.CNC", "CN1", "", "", ""},
      {"source missing, mask bad", "none", "out", ":", "CN1", "", "",
       "Das Quellverzeichnis \"" + at("none") +
           "\" ist nicht vorhanden.\rBitte überprüfen Sie die Angaben."},
      {"source is a file", "file", "out", "*.CNC", "CN1", "", "",
       "Das Quellverzeichnis \"" + at("file") +
           "\" ist nicht vorhanden.\rBitte überprüfen Sie die Angaben."},
      {"target parent missing, mask bad", "src", "no/such", ":", "CN1", "", "",
       "Zielverzeichnis \"" + at("no/such") + "\":\r" + m4},
      {"target is a file", "src", "file", "*.CNC", "CN1", "", "",
       "Zielverzeichnis \"" + at("file") + "\":\r" + m4},
      {"creatable target, mask bad", "src", "new", "C:*.CNC", "CN1", "", "",
       std::string(kInvalidMaskMessage)},
      {"mask bad, extension bad", "src", "out", "a|b", "CNCX", "", "",
       std::string(kInvalidMaskMessage)},
      {"extension too long", "src", "new", "*.CNC", "CNCX", "", "",
       std::string(kExtensionLengthMessage)},
      {"extension empty", "src", "out", "*.CNC", "", "", "", std::string(kExtensionLengthMessage)},
      {"extension of eight characters", "src", "out", "*.CNC", "ABCDEFGH", "", "",
       std::string(kExtensionLengthMessage)},
      {"extension with a wildcard", "src", "out", "*.CNC", "C?", "", "",
       std::string(kInvalidExtensionMessage)},
      {"extension with a dot", "src", "out", "*.CNC", "A.B", "", "", ""},
      {"extension of three umlauts", "src", "out", "*.CNC", "ÄÖÜ", "", "", ""},
      {"empty mask", "src", "out", "", "CN1", "", "", ""},
      {"extension bad, prefix bad", "src", "out", "*.CNC", "", "(300)", "",
       std::string(kExtensionLengthMessage)},
      {"prefix escape bad", "src", "new", "*.CNC", "CN1", "(300)", "",
       "Die Zeichenfolge am Anfang der neuen Datei \"(300)\" ist ungültig.\rEin Byte wird als (0) "
       "bis (255) geschrieben, eine Klammer als (( oder )); andere Klammern sind nicht erlaubt."},
      {"suffix not Windows-1252", "src", "out", "*.CNC", "CN1", "%", "M30 Ω",
       "Die Zeichenfolge am Ende der neuen Datei \"M30 Ω\" ist ungültig.\rSie enthält Zeichen, "
       "die Windows-1252 nicht darstellen kann."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLineArguments a;
    a.source_folder = at(c.source);
    a.target_folder = at(c.target);
    a.file_mask = c.mask;
    a.extension = c.extension;
    a.prefix = c.prefix;
    a.suffix = c.suffix;
    const PreparedRun prepared = prepare_run(a, environment_);
    // A case is ready exactly when it expects no error.
    EXPECT_EQ(prepared.ready, c.error.empty());
    EXPECT_EQ(errors_of(prepared), c.error);
    // A target that could be created must still not exist after any failed check.
    if (!prepared.ready) {
      EXPECT_FALSE(fs::exists(dir_ / "new")) << "nothing is created";
    }
    // Removes "new" after a passing case too, so that every case starts without it.
    fs::remove_all(dir_ / "new");
  }
}

// In escape notation "(37)" gives '%', "(10)" a newline, "((" a literal '(', and 'ä' the
// Windows-1252 byte 0xE4. In the suffix '€' becomes 0x80 and "()" a zero byte, which is why the
// expected string is built with an explicit length of 2.
TEST_F(PrepareRunTest, DecodesPrefixAndSuffixIntoWindows1252Bytes) {
  CommandLineArguments a = valid_arguments();
  a.prefix = "(37)(10)((ä";
  a.suffix = "€()";
  const PreparedRun prepared = prepare_run(a, environment_);
  ASSERT_TRUE(prepared.ready) << errors_of(prepared);
  EXPECT_EQ(prepared.run.prefix, "%\n(\xE4");
  EXPECT_EQ(prepared.run.suffix, std::string("\x80\0", 2));
}

TEST_F(PrepareRunTest, OptionsNotGivenComeFromTheSavedOptionsWhichStayUntouched) {
  // A saved-options file as the dialog writes it: an "[opt]" section with IDD_ keys and "\r\n"
  // line ends.
  const std::string saved = "[opt]\r\nIDD_KONVALT=" + at("src") + "\r\nIDD_KONVNEU=" + at("out") +
                            "\r\nIDD_KONVDATEI=*.NC\r\nIDD_KONVEXT=T8D\r\n"
                            "IDD_KONVPRAEFIX=(37)(10)\r\nIDD_KONVSUFFIX=M30\r\n"
                            "IDD_KONVM40M41=0\r\n";
  write("konvkonf.cfg", saved);
  // Nothing given, so every dialog value comes from the file. The map path is not part of the
  // saved options and defaults to Varsik.INI in the startup folder.
  const PreparedRun from_file = prepare_run({}, environment_);
  ASSERT_TRUE(from_file.ready) << errors_of(from_file);
  EXPECT_EQ(from_file.run.source_folder, at("src"));
  EXPECT_EQ(from_file.run.target_folder, at("out"));
  EXPECT_EQ(from_file.run.file_mask, "*.NC");
  EXPECT_EQ(from_file.run.new_extension, "T8D");
  EXPECT_EQ(from_file.run.prefix, "%\n");
  EXPECT_EQ(from_file.run.suffix, "M30");
  EXPECT_FALSE(from_file.run.remove_m40_m41);
  EXPECT_EQ(from_file.run.map_file_path, at("Varsik.INI"));

  // Given options replace only themselves; the extension still comes from the file.
  CommandLineArguments given;
  given.file_mask = "*.CNC";
  given.suffix = "";
  given.remove_m40_m41 = true;
  const PreparedRun overridden = prepare_run(given, environment_);
  ASSERT_TRUE(overridden.ready) << errors_of(overridden);
  EXPECT_EQ(overridden.run.file_mask, "*.CNC");
  EXPECT_EQ(overridden.run.suffix, "");
  EXPECT_TRUE(overridden.run.remove_m40_m41);
  EXPECT_EQ(overridden.run.new_extension, "T8D");
  // After two runs the saved file is byte for byte what was written.
  EXPECT_EQ(read("konvkonf.cfg"), saved);

  // Replaces the eight characters "(37)(10)" with "(300)", which is beyond a byte's range. The
  // error then gains a line naming the file the value came from.
  std::string invalid_prefix = saved;
  invalid_prefix.replace(invalid_prefix.find("(37)(10)"), 8, "(300)");
  write("konvkonf.cfg", invalid_prefix);
  EXPECT_EQ(errors_of(prepare_run({}, environment_)),
            "Die Zeichenfolge am Anfang der neuen Datei \"(300)\" ist ungültig.\rEin Byte wird "
            "als (0) bis (255) geschrieben, eine Klammer als (( oder )); andere Klammern sind "
            "nicht erlaubt.\r(gespeichert in \"" +
                at("konvkonf.cfg") + "\")");
}

// The named file lacks IDD_KONVDATEI, so the mask takes the dialog default "*.CNC".
TEST_F(PrepareRunTest, AnotherOptionsFileMustExist) {
  write("other.cfg", "[opt]\r\nIDD_KONVALT=" + at("src") + "\r\nIDD_KONVNEU=" + at("out") +
                         "\r\nIDD_KONVEXT=XYZ\r\n");
  CommandLineArguments a;
  a.options_file = at("other.cfg");
  const PreparedRun other = prepare_run(a, environment_);
  ASSERT_TRUE(other.ready) << errors_of(other);
  EXPECT_EQ(other.run.new_extension, "XYZ");
  EXPECT_EQ(other.run.file_mask, "*.CNC") << "a key the file lacks takes the dialog's default";

  // A missing named options file is an error with no further advice line.
  a.options_file = at("none.cfg");
  EXPECT_EQ(errors_of(prepare_run(a, environment_)),
            "Die Optionsdatei \"" + at("none.cfg") + "\" ist nicht vorhanden.");
}

// The fresh test folder has no "konvkonf.cfg", so the dialog's defaults apply. Their source folder
// fails the first check, yet the run still carries the default mask, extension and switch.
TEST_F(PrepareRunTest, WithoutSavedOptionsTheDialogsDefaultsApply) {
#ifdef _WIN32
  GTEST_SKIP() << "the default source folder C:\\ exists on Windows";
#endif
  const PreparedRun prepared = prepare_run({}, environment_);
  EXPECT_EQ(errors_of(prepared),
            "Das Quellverzeichnis \"C:\\\" ist nicht vorhanden.\rBitte überprüfen Sie die "
            "Angaben.");
  EXPECT_EQ(prepared.run.file_mask, "*.CNC");
  EXPECT_EQ(prepared.run.new_extension, "CN1");
  EXPECT_TRUE(prepared.run.remove_m40_m41);
}

// The target ends in "/", and the notices quote it as given. A dry run only notes that the folder
// would be created; a real run creates it and says so.
TEST_F(PrepareRunTest, AMissingTargetIsCreatedOnlyForARealRun) {
  CommandLineArguments a = valid_arguments();
  a.target_folder = at("new") + "/";
  a.dry_run = true;
  const PreparedRun dry = prepare_run(a, environment_);
  ASSERT_TRUE(dry.ready);
  EXPECT_TRUE(dry.run.dry_run);
  ASSERT_EQ(dry.notices.size(), 1u);
  EXPECT_EQ(dry.notices[0].kind, Notice::Kind::kNote);
  EXPECT_EQ(dry.notices[0].text, "Das Zielverzeichnis \"" + at("new") +
                                     "/\" ist nicht vorhanden und würde erstellt "
                                     "werden.");
  EXPECT_FALSE(fs::exists(dir_ / "new"));

  a.dry_run = false;
  const PreparedRun real = prepare_run(a, environment_);
  ASSERT_TRUE(real.ready);
  ASSERT_EQ(real.notices.size(), 1u);
  EXPECT_EQ(real.notices[0].text, "Das Zielverzeichnis \"" + at("new") + "/\" wurde erstellt.");
  EXPECT_TRUE(fs::is_directory(dir_ / "new"));
}

// A default map that is missing gives no notice. A named one that exists is used, and a named one
// that is missing gives a warning naming its path. Every case stays ready.
TEST_F(PrepareRunTest, OnlyAMapFileNamedOnTheCommandLineIsMissed) {
  write("given.ini", "[Subroutines]\r\nanz=0\r\n");
  struct Case {
    std::optional<std::string> map_file;
    std::string path;
    bool warned;
  };
  const Case cases[] = {
      {std::nullopt, at("Varsik.INI"), false},
      {at("given.ini"), at("given.ini"), false},
      {at("none.ini"), at("none.ini"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CommandLineArguments a = valid_arguments();
    a.map_file = c.map_file;
    const PreparedRun prepared = prepare_run(a, environment_);
    ASSERT_TRUE(prepared.ready);
    EXPECT_EQ(prepared.run.map_file_path, c.path);
    // Counts as warned only when the last notice is a warning that quotes the path.
    const bool warned = !prepared.notices.empty() &&
                        prepared.notices.back().kind == Notice::Kind::kWarning &&
                        prepared.notices.back().text.find(c.path) != std::string::npos;
    EXPECT_EQ(warned, c.warned);
  }
}

// A folder given as the map is not a file, so the run is refused rather than run with an empty
// map.
TEST_F(PrepareRunTest, AMapThatIsNoFileIsRefused) {
  CommandLineArguments a = valid_arguments();
  a.map_file = at("src");  // a folder
  const PreparedRun prepared = prepare_run(a, environment_);
  EXPECT_FALSE(prepared.ready);
  ASSERT_FALSE(prepared.notices.empty());
  EXPECT_EQ(prepared.notices.back().kind, Notice::Kind::kError);
  EXPECT_NE(prepared.notices.back().text.find("ist keine lesbare Datei"), std::string::npos);
}

// What the command line says about a settings file that it did not read: its name, then
// the words for the status.
std::string unread_file_text(std::string_view file, const std::string& path,
                             SmallFileStatus status) {
  // Chooses the ending by status. The size limit in the text is 1 MiB for the options file and 4
  // MiB for any other file, and a status not listed gets a general "cannot be read" ending.
  const std::pair<SmallFileStatus, std::string_view> words[] = {
      {SmallFileStatus::kMissing, " ist nicht vorhanden."},
      {SmallFileStatus::kNotAFile,
       " ist keine lesbare Datei.\rEin Verzeichnis, eine Pipe oder ein Gerät wird nicht gelesen."},
      {SmallFileStatus::kTooLarge, file == "Optionsdatei" ? " ist mit mehr als 1 MiB zu groß."
                                                          : " ist mit mehr als 4 MiB zu groß."}};
  const auto found = std::find_if(std::begin(words), std::end(words),
                                  [&](const auto& entry) { return entry.first == status; });
  // For example: Die Optionsdatei "<dir>/other.cfg" ist nicht vorhanden.
  return "Die " + std::string(file) + " \"" + path + "\"" +
         std::string(found == std::end(words) ? " kann nicht gelesen werden." : found->second);
}

// An options file that is not read: one named by --options is an error, and the usual one
// is a warning that the defaults apply (here the switch, which the file would turn off).
TEST_F(PrepareRunTest, AnOptionsFileThatIsNotReadIsAnErrorOrTheDefaultsApply) {
  // Each case from settings_file_cases runs twice, once named by --options and once as the usual
  // "konvkonf.cfg". Cases the platform cannot make are printed and skipped.
  for (const bool named : {true, false}) {
    for (const SettingsFileCase& c :
         settings_file_cases("[opt]\r\nIDD_KONVEXT=XYZ\r\nIDD_KONVM40M41=0\r\n", "; padding\r\n",
                             kLargestOptionsFile)) {
      SCOPED_TRACE(c.name + (named ? ", named by --options" : ", the usual one"));
      if (!c.skipped.empty()) {
        std::cout << "  skipped " << c.name << ": " << c.skipped << "\n";
        continue;
      }
      const std::string path = at(named ? "other.cfg" : "konvkonf.cfg");
      // remove_all also clears a folder or other non-file left by the previous case before the new
      // one is made.
      fs::remove_all(path);
      c.make(path);
      CommandLineArguments a = valid_arguments();
      // With no extension given, the extension shows whether the file was read ("XYZ") or the
      // default applies ("CN1").
      a.extension.reset();
      if (named) a.options_file = path;
      const PreparedRun prepared = prepare_run(a, environment_);

      const bool read = c.status == SmallFileStatus::kRead;
      const bool error = named && !read;
      EXPECT_EQ(prepared.ready, !error);
      std::vector<std::pair<Notice::Kind, std::string>> notices;
      for (const Notice& notice : prepared.notices) notices.emplace_back(notice.kind, notice.text);
      std::vector<std::pair<Notice::Kind, std::string>> expected;
      const std::string problem = unread_file_text("Optionsdatei", path, c.status);
      // A named file that is not read is an error, with an advice line unless it is missing. The
      // usual file is silent when missing and otherwise warns that the defaults apply.
      if (error) {
        expected.emplace_back(Notice::Kind::kError,
                              c.status == SmallFileStatus::kMissing
                                  ? problem
                                  : problem + "\rBitte überprüfen Sie die Angaben.");
      } else if (!read && c.status != SmallFileStatus::kMissing) {
        expected.emplace_back(
            Notice::Kind::kWarning,
            problem + "\rFür die Optionen, die nicht angegeben sind, gelten die Vorgaben.");
      }
      EXPECT_EQ(notices, expected);
      // After an error the run fields hold nothing to check.
      if (error) continue;
      EXPECT_EQ(prepared.run.new_extension, read ? "XYZ" : "CN1");
      // The file turns the switch off, so it is on exactly when the file was not read.
      EXPECT_EQ(prepared.run.remove_m40_m41, !read);
    }
    fs::remove_all(at("other.cfg"));
    fs::remove_all(at("konvkonf.cfg"));
  }
}

// A map that is there but not read would map nothing without a word: it is an error, and
// nothing is created. A missing one is a warning when it was named.
TEST_F(PrepareRunTest, AMapThatIsThereButNotReadIsAnError) {
  // A map with one subroutine, so that reading it is not the same as mapping nothing.
  const std::string map = "[Subroutines]\r\nanz=1\r\n[TX8]\r\nsub1=12\r\n[TX8D]\r\nsub1=912\r\n";
  for (const bool named : {true, false}) {
    for (const SettingsFileCase& c : settings_file_cases(map, "; padding\r\n", kLargestMapFile)) {
      SCOPED_TRACE(c.name + (named ? ", named by --map" : ", the usual one"));
      if (!c.skipped.empty()) {
        std::cout << "  skipped " << c.name << ": " << c.skipped << "\n";
        continue;
      }
      const std::string path = at(named ? "given.ini" : "Varsik.INI");
      fs::remove_all(path);
      c.make(path);
      CommandLineArguments a = valid_arguments();
      // "new" is created only when every check passed, so its existence shows whether the run was
      // refused.
      a.target_folder = at("new");  // created only when every check passed
      if (named) a.map_file = path;
      const PreparedRun prepared = prepare_run(a, environment_);

      // Any unread status other than missing is an error, whether the map was named or not.
      const bool error =
          c.status != SmallFileStatus::kRead && c.status != SmallFileStatus::kMissing;
      EXPECT_EQ(prepared.ready, !error);
      EXPECT_EQ(fs::exists(dir_ / "new"), !error);
      const std::string problem = unread_file_text("Zuordnungsdatei", path, c.status);
      if (error) {
        EXPECT_EQ(errors_of(prepared), problem + "\rBitte überprüfen Sie die Angaben.");
      } else {
        const bool warned =
            std::any_of(prepared.notices.begin(), prepared.notices.end(),
                        [](const Notice& notice) { return notice.kind == Notice::Kind::kWarning; });
        // Only a missing map that was named by --map gives a warning.
        EXPECT_EQ(warned, named && c.status == SmallFileStatus::kMissing);
      }
      fs::remove_all(dir_ / "new");
    }
    fs::remove_all(at("given.ini"));
    fs::remove_all(at("Varsik.INI"));
  }
}

// Without --missing, missing values are asked only when standard input is a terminal, otherwise
// skipped. A given mode always wins, even "ask" without a terminal.
TEST_F(PrepareRunTest, MissingValuesAreAskedByDefaultOnlyFromATerminal) {
  struct Case {
    std::optional<MissingValuesMode> given;
    bool stdin_is_terminal;
    MissingValuesMode mode;
  };
  const Case cases[] = {
      {std::nullopt, true, MissingValuesMode::kAsk},
      {std::nullopt, false, MissingValuesMode::kSkip},
      {MissingValuesMode::kAsk, false, MissingValuesMode::kAsk},
      {MissingValuesMode::kAbort, true, MissingValuesMode::kAbort},
  };
  for (const Case& c : cases) {
    CommandLineArguments a = valid_arguments();
    a.missing = c.given;
    environment_.stdin_is_terminal = c.stdin_is_terminal;
    EXPECT_EQ(prepare_run(a, environment_).missing, c.mode);
  }
}

// Quiet drops only notes. Warnings get the prefix "Warnung: ", each "\r" becomes a line break, and
// each notice ends with a newline.
TEST(PrintNoticesTest, QuietDropsOnlyNotes) {
  const std::vector<Notice> notices = {
      {Notice::Kind::kNote, "Hinweis"},
      {Notice::Kind::kWarning, "Achtung"},
      {Notice::Kind::kError, "Zeile eins\rZeile zwei"},
  };
  std::ostringstream loud, quiet;
  print_notices(notices, false, loud);
  print_notices(notices, true, quiet);
  EXPECT_EQ(loud.str(), "Hinweis\nWarnung: Achtung\nZeile eins\nZeile zwei\n");
  EXPECT_EQ(quiet.str(), "Warnung: Achtung\nZeile eins\nZeile zwei\n");
}

// Status 0 needs no failed or abandoned file, no early end and a readable folder; no match at all
// still counts as success. An interrupted run gives 128 plus the signal number, even when every
// file converted: 128 + 2 = 130 for SIGINT, 128 + 15 = 143 for SIGTERM.
TEST(ExitStatusTest, OnlyAFullyConvertedRunSucceeds) {
  struct Case {
    std::string name;
    BatchSummary summary;
    int status;
  };
  const Case cases[] = {
      {"no file matched", {}, kExitAllConverted},
      {"all converted", {.matched = 3, .converted = 3}, kExitAllConverted},
      {"one abandoned", {.matched = 3, .converted = 2, .abandoned = 1}, kExitIncomplete},
      {"one failed", {.matched = 3, .converted = 2, .failed = 1}, kExitIncomplete},
      {"ended after the first",
       {.matched = 3, .converted = 1, .abandoned = 1, .ended_early = true},
       kExitIncomplete},
      {"ended at the last file",
       {.matched = 1, .converted = 0, .failed = 1, .ended_early = true},
       kExitIncomplete},
      {"folder unreadable", {.folder_unreadable = true}, kExitIncomplete},
      {"interrupted by Ctrl-C", {.matched = 3, .converted = 3, .interrupted_by = SIGINT}, 130},
      {"ended by kill", {.matched = 3, .converted = 1, .interrupted_by = SIGTERM}, 143},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(exit_status(c.summary), c.status);
  }
}

}  // namespace
}  // namespace tx8conv
