// Runs the tx8conv executable on temporary folders, with a given standard input, and looks
// at its exit status, its output streams and the files it leaves.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/batch.h"
#include "frontend/input_checks.h"

// Handed to posix_spawn so that the child starts with the same environment as the test.
extern char** environ;

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// status stays -1 when the spawn or the wait fails, or when the child does not exit normally, for
// example when a signal ends it.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// A program that sets every cut-off value but the zero point, then calls the cycle.
constexpr std::string_view kNeedsZeroPoint =
    "N10 L1/40\r\nN20 L2/12.5\r\nN30 L3/3\r\nN40 L7/1500\r\nN50 L8/0.08\r\nN60 G22 A8300\r\n"
    "N70 M30\r\n";
// Each L assignment becomes a comment in parentheses, and the G22 call becomes one N217 block. In
// that block D carries 40, F 0.08, T 12.5, W 3 and Z the answered zero point 100; V is the only
// value that is not copied verbatim. The last line is left as it was.
constexpr std::string_view kNeedsZeroPointConverted =
    "(N10 L1/40)\r\n(N20 L2/12.5)\r\n(N30 L3/3)\r\n(N40 L7/1500)\r\n(N50 L8/0.08)\r\n"
    "N217G217D40F0.08T12.5V188W3Z100\r\nN70 M30\r\n";
// Answers for it: keep the five values shown, then the zero point.
constexpr std::string_view kZeroPointAnswers = "\n\n\n\n\n100\n";

// With the map from SetUp, C1 becomes D1, M40 is removed (leaving "N20 "), and subroutine 12
// becomes 912.
constexpr std::string_view kPlain = "N10 G1 X20 C1\r\nN20 M40\r\nN30 G71 A12\r\n";
constexpr std::string_view kPlainConverted = "N10 G1 X20 D1\r\nN20 \r\nN30 G71 A912\r\n";

class Tx8convTest : public testing::Test {
 protected:
  // mkdtemp replaces the X's in place, so it is given name.data(). SetUp creates "work" (the run's
  // current folder) with "src" inside it, and "io" for the redirected streams.
  void SetUp() override {
    // A folder of its own, so that builds that run the tests at once do not meet.
    std::string name = (fs::temp_directory_path() / "tx8conv_test_XXXXXX").string();
    // If this assertion fails, dir_ stays empty and TearDown removes nothing.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
    fs::create_directories(dir_ / "work" / "src");
    fs::create_directories(dir_ / "io");
    // The map has one subroutine, 12 → 912. Runs that do not pass --map still turn A12 into A912,
    // so the program finds this file in its current folder.
    write("Varsik.INI", "[Subroutines]\r\nanz=1\r\n[TX8]\r\nsub1=12\r\n[TX8D]\r\nsub1=912\r\n");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Writes `bytes` to `name` in the current folder of the runs.
  void write(const std::string& name, std::string_view bytes) {
    // Binary mode keeps the "\r\n" line ends byte for byte.
    std::ofstream(dir_ / "work" / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / "work" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const { return fs::exists(dir_ / "work" / name); }
  // The names in folder `name`, sorted.
  std::vector<std::string> listing(const std::string& name) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "work" / name))
      names.push_back(entry.path().filename());
    // directory_iterator gives no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs tx8conv in the folder "work" with `args`, `input` as standard input.
  Outcome run(const std::vector<std::string>& args, std::string_view input = "") {
    const std::string in_path = (dir_ / "io" / "in").string();
    const std::string out_path = (dir_ / "io" / "out").string();
    const std::string err_path = (dir_ / "io" / "err").string();
    const std::string work = (dir_ / "work").string();
    // The input file is rewritten for every run; an empty input means the child reads end of file
    // at once.
    std::ofstream(in_path, std::ios::binary) << input;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 0, 1 and 2 are files, so the child never sees a terminal. Progress then gets one
    // line per file, and the error question is answered No without being put.
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The child starts in "work", so relative arguments such as "src", "out" and "Varsik.INI"
    // resolve there, while the test keeps its own current folder.
    posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
    std::vector<std::string> words = {TX8CONV_EXECUTABLE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // execve-style calls want non-const char*. `words` must outlive the spawn, because argv points
    // into its strings.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    Outcome outcome;
    pid_t pid = 0;
    // posix_spawn returns an error number rather than setting errno, so 0 is the only success.
    const int spawned =
        posix_spawn(&pid, TX8CONV_EXECUTABLE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    int wait_status = 0;
    if (spawned == 0 && waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status))
      outcome.status = WEXITSTATUS(wait_status);
    // The output streams are read only after the wait, once the child has closed its files.
    const auto slurp = [](const std::string& path) {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    outcome.out = slurp(out_path);
    outcome.err = slurp(err_path);
    return outcome;
  }

  // The arguments of a run from "src" to "out" that says everything itself.
  static std::vector<std::string> args(std::vector<std::string> more = {}) {
    std::vector<std::string> all = {"-s", "src", "-t",       "out", "-m",       "*.CNC",
                                    "-e", "CN1", "--prefix", "",    "--suffix", ""};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }

  fs::path dir_;
};

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// C.TXT does not match *.CNC. The answers come from standard input even though it is not a
// terminal, and each answer is echoed on the error stream.
TEST_F(Tx8convTest, ConvertsAFolderWithAnswersFromStandardInput) {
  write("src/A.CNC", kNeedsZeroPoint);
  write("src/B.CNC", kPlain);
  write("src/C.TXT", "not matched");
  const Outcome o = run(args({"--missing", "ask"}), kZeroPointAnswers);
  EXPECT_EQ(o.status, 0) << o.err;
  // The output keeps the base name and replaces the extension with the one given by -e.
  EXPECT_EQ(listing("out"), (std::vector<std::string>{"A.CN1", "B.CN1"}));
  EXPECT_EQ(read("out/A.CN1"), kNeedsZeroPointConverted);
  EXPECT_EQ(read("out/B.CN1"), kPlainConverted);
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(contains(o.err, "Zielverzeichnis \"out\" wurde erstellt.")) << o.err;
  EXPECT_TRUE(contains(o.err, "Datei 1 von 2: src/A.CNC\n")) << o.err;
  EXPECT_TRUE(contains(o.err, "Es fehlen Werte zur Konvertierung der Datei src/A.CNC")) << o.err;
  EXPECT_TRUE(contains(o.err, "Nullpunktwert: 100\n")) << o.err;
  EXPECT_TRUE(contains(o.err, std::string(kRunSucceededMessage) + "\n")) << o.err;
  EXPECT_TRUE(contains(o.err, "Dateien: 2 konvertiert, 0 fehlgeschlagen, 0 abgebrochen\n"));
  // One cycle comes from A's G22, and one mapped call from B's A12.
  EXPECT_TRUE(contains(o.err, "erzeugte Abstechzyklen: 1, umgesetzte Unterprogrammaufrufe: 1"));
  // Options given on the command line are not saved to a configuration file.
  EXPECT_FALSE(exists("konvkonf.cfg"));
}

// Enter keeps a value as the file gave it, whatever form the question shows it in.
TEST_F(Tx8convTest, AnEmptyAnswerKeepsTheValueOfTheFileExactly) {
  const struct {
    std::string name;
    std::string diameter, speed;
    std::string block;
  } cases[] = {
      {"shown rounded", "40.1234567", "3328", "N217G217D40.1235F0.08T12.5V419W3Z100\r\n"},
      {"shown with an exponent", "40", "1000000", "N217G217D40F0.08T12.5V125664W3Z100\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing "out" makes each case start without an earlier output.
    fs::remove_all(dir_ / "work" / "out");
    // The file has no M30 line, so the G22 block is the last thing in the output.
    write("src/A.CNC", "N10 L1/" + c.diameter + "\r\nN20 L2/12.5\r\nN30 L3/3\r\nN40 L7/" + c.speed +
                           "\r\nN50 L8/0.08\r\nN60 G22 A8300\r\n");
    const Outcome o = run(args({"--missing", "ask"}), kZeroPointAnswers);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(read("out/A.CN1").ends_with(c.block)) << read("out/A.CN1");
  }
}

TEST_F(Tx8convTest, FilesThatNeedAnswersAreSkippedOrEndTheRun) {
  struct Case {
    std::string name;
    std::vector<std::string> more;
    std::string input;
    std::vector<std::string> outputs;
    std::string message;
  };
  // Every case ends with status 1. Skip is the default without a terminal, so "100" is never read.
  // Abort leaves only an incomplete A.CN1. "abbruch" at a prompt asks whether to end the whole
  // run: "n" abandons only A, "j" ends the run. When the input runs out after two empty answers,
  // the question gets an empty answer, and A is abandoned.
  const Case cases[] = {
      {"skip is the default without a terminal",
       {},
       "100\n",
       {"B.CN1", "C.CN1"},
       "Nullpunktwert.\nDie Datei wird übersprungen.\n"},
      {"abort",
       {"--missing", "abort"},
       "",
       {"A.CN1"},
       "Nullpunktwert.\nDie Konvertierung wird abgebrochen.\n"
       "Achtung: Die Zieldatei out/A.CN1 ist unvollständig, sie endet vor dem Satz, bei dem "
       "abgebrochen wurde.\n" +
           std::string(kRunEndedMessage)},
      {"abbruch, then abandon the file",
       {"--missing", "ask"},
       "abbruch\nn\n",
       {"B.CN1", "C.CN1"},
       "Soll die gesamte Konvertierung abgebrochen werden [j/N] n\n"},
      {"abbruch, then end the run",
       {"--missing", "ask"},
       "abbruch\nj\n",
       {"A.CN1"},
       std::string(kRunEndedMessage)},
      {"the input ends",
       {"--missing", "ask"},
       "\n\n",
       {"B.CN1", "C.CN1"},
       "Soll die gesamte Konvertierung abgebrochen werden [j/N] \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing "out" makes the listing show only the files of this case.
    fs::remove_all(dir_ / "work" / "out");
    write("src/A.CNC", kNeedsZeroPoint);
    write("src/B.CNC", kPlain);
    write("src/C.CNC", kPlain);
    const Outcome o = run(args(c.more), c.input);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(listing("out"), c.outputs);
    EXPECT_TRUE(contains(o.err, c.message)) << o.err;
  }
}

TEST_F(Tx8convTest, ADryRunShowsTheChangesAndWritesNothing) {
  write("src/A.CNC", kNeedsZeroPoint);
  write("src/B.CNC", kPlain);
  // The answers are still read in a dry run, because the cycle block has to be built to be shown.
  const Outcome o = run(args({"-n", "--missing", "ask"}), kZeroPointAnswers);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(exists("out"));
  EXPECT_EQ(listing("src"), (std::vector<std::string>{"A.CNC", "B.CNC"}));
  EXPECT_TRUE(contains(o.err, "Probelauf: keine Datei wurde geschrieben oder gelöscht.\n"));
  EXPECT_TRUE(contains(o.err,
                       "Das Zielverzeichnis \"out\" ist nicht vorhanden und würde "
                       "erstellt werden."))
      << o.err;
  EXPECT_EQ(o.out,
            "--- A.CNC\n"
            "-1: N10 L1/40\n+1: (N10 L1/40)\n-2: N20 L2/12.5\n+2: (N20 L2/12.5)\n"
            "-3: N30 L3/3\n+3: (N30 L3/3)\n-4: N40 L7/1500\n+4: (N40 L7/1500)\n"
            "-5: N50 L8/0.08\n+5: (N50 L8/0.08)\n"
            "-6: N60 G22 A8300\n+6: N217G217D40F0.08T12.5V188W3Z100\n"
            "--- B.CNC\n"
            "-1: N10 G1 X20 C1\n+1: N10 G1 X20 D1\n-2: N20 M40\n+2: N20 \n"
            "-3: N30 G71 A12\n+3: N30 G71 A912\n");
}

TEST_F(Tx8convTest, OptionsNotGivenComeFromKonvkonfCfgWhichIsNeverWritten) {
  write("src/A.NC", kPlain);
  // This file sets mask *.NC, extension T8D, a prefix and a suffix, and M40/M41 kept (value 0).
  // The first output therefore starts with "%", keeps "N20 M40" and ends with "M30".
  const std::string saved =
      "[opt]\r\nIDD_KONVALT=src\r\nIDD_KONVNEU=out\r\nIDD_KONVDATEI=*.NC\r\nIDD_KONVEXT=T8D\r\n"
      "IDD_KONVPRAEFIX=%(10)\r\nIDD_KONVSUFFIX=M30(10)\r\nIDD_KONVM40M41=0\r\n";
  write("konvkonf.cfg", saved);
  // The timestamp is compared as well, because rewriting the same bytes would pass the content
  // check.
  const auto written_at = fs::last_write_time(dir_ / "work" / "konvkonf.cfg");
  const Outcome o = run({});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(read("out/A.T8D"), "%\r\nN10 G1 X20 D1\r\nN20 M40\r\nN30 G71 A912\r\nM30\r\n");
  EXPECT_EQ(read("konvkonf.cfg"), saved);
  EXPECT_EQ(fs::last_write_time(dir_ / "work" / "konvkonf.cfg"), written_at);

  // Each option given overrides its saved value: the empty prefix drops "%" and --remove-m40-m41
  // removes M40. The saved mask, folders and suffix still apply.
  const Outcome overridden = run({"-e", "CN1", "--prefix", "", "--remove-m40-m41", "-q"});
  EXPECT_EQ(overridden.status, 0) << overridden.err;
  EXPECT_EQ(overridden.err, "") << "quiet and successful";
  EXPECT_EQ(read("out/A.CN1"), "N10 G1 X20 D1\r\nN20 \r\nN30 G71 A912\r\nM30\r\n");
  EXPECT_EQ(read("konvkonf.cfg"), saved);
}

TEST_F(Tx8convTest, FailedChecksEndWithStatusTwoAndWriteNothing) {
  write("src/A.CNC", kPlain);
  write("afile", "x");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // "afile" is a plain file, so it cannot be the target folder. ".CN1" has four characters with
  // the dot and is refused.
  const Case cases[] = {
      {{"-s", "none", "-t", "out"},
       "Das Quellverzeichnis \"none\" ist nicht vorhanden.\n"
       "Bitte überprüfen Sie die Angaben.\n"},
      {{"-s", "src", "-t", "no/out", "-m", ":"},
       "Zielverzeichnis \"no/out\":\nDas angegebene Verzeichnis ist ungültig.\n"
       "Bitte überprüfen Sie die Angaben.\n"},
      {{"-s", "src", "-t", "afile"}, "Das angegebene Verzeichnis ist ungültig."},
      {{"-s", "src", "-t", "out", "-m", "src/*.CNC"},
       "Die Dateimaske ist ungültig.\nDie Zeichen \\/:\"<>| dürfen nicht verwendet werden.\n"},
      {{"-s", "src", "-t", "out", "-e", ".CN1"},  // a dot is allowed, four characters are not
       "Die Dateierweiterung ist ungültig.\nSie muss aus 1 bis 3 Zeichen bestehen.\n"},
      {{"-s", "src", "-t", "out", "-e", "C?"},
       "Die Dateierweiterung ist ungültig.\nDie Zeichen \\/:*?\"<>| dürfen nicht verwendet "
       "werden.\n"},
      {{"-s", "src", "-t", "out", "--suffix", "(13)(10"},
       "Die Zeichenfolge am Ende der neuen Datei \"(13)(10\" ist ungültig.\n"},
      {{"-s", "src", "-t", "out", "--options", "none.cfg"},
       "Die Optionsdatei \"none.cfg\" ist nicht vorhanden.\n"},
      {{"-s", "src", "-t", "out", "--missing", "never"}, "Für --missing sind nur ask"},
      {{"-s", "src", "extra"}, "Unbekanntes Argument: extra\nHilfe: tx8conv --help\n"},
  };
  for (const Case& c : cases) {
    // The last argument is enough to tell which case failed.
    SCOPED_TRACE(c.args.back());
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(contains(o.err, c.message)) << o.err;
    EXPECT_FALSE(exists("out"));
    // Only the three entries from setup remain, so a failed check creates no folder and no
    // configuration file.
    EXPECT_EQ(listing(""), (std::vector<std::string>{"Varsik.INI", "afile", "src"}));
  }
}

TEST_F(Tx8convTest, AnEntryThatCannotBeConvertedFailsTheRunWithItsReason) {
  write("src/A.CNC", kPlain);
  // A folder named DIR.CNC matches the mask, but it cannot be opened as a file. A.CNC is still
  // converted, and the run ends with 1.
  fs::create_directories(dir_ / "work" / "src" / "DIR.CNC");
  const Outcome o = run(args());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(listing("out"), std::vector<std::string>{"A.CN1"});
  EXPECT_TRUE(contains(
      o.err, "Fehler: src/DIR.CNC: " + std::string(describe(ConvertStatus::kInputOpenFailed))))
      << o.err;
  EXPECT_FALSE(contains(o.err, "Beim Umspeichern")) << "nobody to ask without a terminal";
  EXPECT_TRUE(contains(o.err, "Dateien: 1 konvertiert, 1 fehlgeschlagen, 0 abgebrochen"));
}

TEST_F(Tx8convTest, NoMatchingFileIsASuccess) {
  write("src/A.TXT", kPlain);
  const Outcome o = run(args());
  EXPECT_EQ(o.status, 0);
  // The whole error stream is these two lines; the target folder is still created, even though no
  // file matched.
  EXPECT_EQ(o.err,
            "Das Zielverzeichnis \"out\" wurde erstellt.\n" + std::string(kNoFilesMessage) + "\n");
  EXPECT_TRUE(listing("out").empty());
}

TEST_F(Tx8convTest, UnmappedCallsAreWarnedOfAndANamedMapMustExist) {
  write("src/A.CNC", "N10 G71 A12\r\nN20 G72 A16\r\n");
  // Naming the map explicitly gives the same mapping: A12 is translated and A16 has no entry.
  const Outcome mapped = run(args({"--map", "Varsik.INI"}));
  EXPECT_EQ(mapped.status, 0) << mapped.err;
  EXPECT_TRUE(contains(mapped.err,
                       "Warnung: src/A.CNC, Zeile 2: Unterprogramm 16 hat keine "
                       "Zuordnung und bleibt unverändert.\n"))
      << mapped.err;
  EXPECT_FALSE(contains(mapped.err, "Zeile 1:"));

  // A named map that is missing is only a warning and the run succeeds. The Varsik.INI in the
  // folder is not used instead, so A12 stays unchanged.
  const Outcome unmapped = run(args({"--map", "none.ini"}));
  EXPECT_EQ(unmapped.status, 0);
  EXPECT_TRUE(contains(unmapped.err,
                       "Warnung: Die Zuordnungsdatei \"none.ini\" ist nicht "
                       "vorhanden"))
      << unmapped.err;
  EXPECT_TRUE(contains(unmapped.err, "Zeile 1: Unterprogramm 12 hat keine Zuordnung"));
  EXPECT_EQ(read("out/A.CN1"), "N10 G71 A12\r\nN20 G72 A16\r\n");
}

// A run with typed answers and a record, then one with --answers and no standard input:
// the same outputs, byte for byte, and no question.
TEST_F(Tx8convTest, AnswersFromAnEarlierRecordAreNotAskedAgain) {
  write("src/A.CNC", kNeedsZeroPoint);
  write("src/B.CNC", kPlain);
  const Outcome typed =
      run(args({"--missing", "ask", "--report", "first.json"}), kZeroPointAnswers);
  ASSERT_EQ(typed.status, 0) << typed.err;
  // The first record stores the zero point 100 as "typed".
  ASSERT_TRUE(contains(read("first.json"), "[\"G59\",100.0,\"typed\"]")) << read("first.json");
  const std::string a = read("out/A.CN1"), b = read("out/B.CN1");
  fs::remove_all(dir_ / "work" / "out");

  // Standard input is empty here, so every answer has to come from first.json. The second report
  // marks the value as "record".
  const Outcome again =
      run(args({"--missing", "ask", "--answers", "first.json", "--report", "second.json"}));
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_FALSE(contains(again.err, "Bitte tragen Sie diese nach")) << again.err;
  EXPECT_EQ(read("out/A.CN1"), a);
  EXPECT_EQ(read("out/B.CN1"), b);
  EXPECT_TRUE(contains(read("second.json"), "[\"G59\",100.0,\"record\"]")) << read("second.json");

  // Another content is asked about as usual.
  write("src/A.CNC", std::string(kNeedsZeroPoint) + "N80 M30\r\n");
  const Outcome edited = run(args({"--missing", "skip", "--answers", "first.json"}));
  EXPECT_EQ(edited.status, 1);
  EXPECT_TRUE(contains(edited.err, "Die Datei wird übersprungen")) << edited.err;
}

// --check writes nothing, names every output that is missing or not current and ends with 1
// when there is one.
TEST_F(Tx8convTest, CheckNamesStaleAndMissingOutputs) {
  write("src/A.CNC", kPlain);
  write("src/Z.CNC", kNeedsZeroPoint);
  // This run writes both outputs and records the typed zero point in typed.json, which the cases
  // below pass in with --answers.
  ASSERT_EQ(run(args({"--missing", "ask", "--report", "typed.json"}), kZeroPointAnswers).status, 0);
  const std::string map = read("Varsik.INI");
  const struct {
    std::string_view name;
    std::function<void()> change;
    std::vector<std::string> more;
    int status;
    std::string out;
  } cases[] = {
      {"current", [] {}, {"--answers", "typed.json"}, 0, ""},
      {"needs answers", [] {}, {}, 1, "nicht prüfbar: out/Z.CN1\n"},
      {"map changed",
       [&] {
         write("Varsik.INI", "[Subroutines]\r\nanz=1\r\n[TX8]\r\nsub1=12\r\n[TX8D]\r\nsub1=77\r\n");
       },
       {"--answers", "typed.json"},
       1,
       "veraltet: out/A.CN1\n"},
      {"input edited",
       [&] { write("src/A.CNC", "N10 G1 X1 C1\r\n"); },
       {"--answers", "typed.json"},
       1,
       "veraltet: out/A.CN1\n"},
      {"output missing",
       [&] { fs::remove(dir_ / "work" / "out" / "A.CN1"); },
       {"--answers", "typed.json"},
       1,
       "fehlt: out/A.CN1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The map and A are restored, and A.CN1 is made current again, so each case starts from
    // current outputs and changes only one thing.
    write("Varsik.INI", map);
    write("src/A.CNC", kPlain);
    ASSERT_EQ(run(args({"--answers", "typed.json"})).status, 0);
    c.change();
    // The folder's timestamp changes when an entry is added, removed or renamed, so an equal time
    // shows that --check touched none of the entries in "out".
    const auto before = fs::last_write_time(dir_ / "work" / "out");
    std::vector<std::string> more = {"--check", "--report", "check.json"};
    more.insert(more.end(), c.more.begin(), c.more.end());
    const Outcome o = run(args(more));
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(fs::last_write_time(dir_ / "work" / "out"), before);
    EXPECT_TRUE(contains(read("check.json"), "\"mode\": \"check\""));
  }
}

// Each bad record option is rejected with status 2 before the target folder is created.
TEST_F(Tx8convTest, BadRecordOptionsEndWithStatusTwo) {
  write("src/A.CNC", kPlain);
  write("not-a-record.json", "{\"format\": \"other\"}");
  const struct {
    std::vector<std::string> more;
    std::string_view message;
  } cases[] = {
      {{"--report", "r.txt"}, "muss auf .json oder .html enden"},
      {{"--report", "missing/r.json"}, "kann nicht angelegt werden"},
      {{"--check", "--dry-run"}, "schließen einander aus"},
      {{"--answers", "none.json"}, "kann nicht gelesen werden"},
      {{"--answers", "not-a-record.json"}, "kein Protokoll"},
  };
  for (const auto& c : cases) {
    const Outcome o = run(args(c.more));
    EXPECT_EQ(o.status, 2) << c.more[0];
    EXPECT_TRUE(contains(o.err, c.message)) << o.err;
    EXPECT_FALSE(exists("out")) << c.more[0];
  }
}

TEST_F(Tx8convTest, HelpAndVersion) {
  // Help goes to standard output and leaves the error stream empty; it names --missing and the
  // record options, and it states what an empty answer does.
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(contains(help.out, "Aufruf: tx8conv [OPTIONEN]")) << help.out;
  EXPECT_TRUE(contains(help.out, "--missing")) << help.out;
  for (const std::string_view option : {"--report", "--answers", "--check"})
    EXPECT_TRUE(contains(help.out, option)) << option;
  EXPECT_TRUE(contains(help.out, "Eine leere Antwort behält einen vorhandenen Wert genau"))
      << help.out;
  EXPECT_EQ(help.err, "");
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(contains(version.out, "tx8conv ")) << version.out;
}

}  // namespace
}  // namespace tx8conv
