/*
 * Tests the conversion of NC programs on two levels: convert_stream on in-memory sources and
 * sinks, read in chunks of several sizes, and convert_file on real files in a fresh temporary
 * folder. The Conversion helper keeps one RunState and one FileStats across calls and restarts the
 * file with start_file each time, so a test can convert several texts in a row and see what
 * carries over. A randomized test holds convert_stream to the plain reference convert_plainly over
 * many inputs, read sizes and with and without an observer. The file tests list the folder
 * afterwards, since a failed or abandoned conversion must leave no new name behind.
 */
#include "engine/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "engine/memory_stream.h"
#include "engine/plain_conversion.h"
#include "engine/program_vocabulary.h"
#include "engine/test_support.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// Wires its own ScriptedResponder into the options in the constructor; assigning a whole
// ConversionOptions later replaces that responder with the assigned one.
struct Conversion {
  ConversionOptions options;
  RunState run;
  FileStats stats;
  ScriptedResponder responder;
  ConvertStatus status = ConvertStatus::kOk;

  Conversion() { options.responder = &responder; }

  // `step` is the size of each read from the source; the default of 1 << 20 (1048576 bytes) is
  // larger than every input here, so the text comes in one read. start_file runs on every call,
  // resetting the per-file values but keeping the line flags.
  std::string operator()(std::string input, std::size_t step = 1 << 20) {
    MemorySource in(input, step);
    MemorySink out;
    start_file(run, "in.CNC", "src");
    status = convert_stream(in, out, options, run, stats);
    return out.text;
  }
};

TEST(ConvertStreamTest, TextStreamRules) {
  const std::string long_line(300, 'X');
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  // Each case runs with reads of 1, 7 and 1 << 20 bytes, so a CR LF pair, a Ctrl-Z or a wrapped
  // parameter line cut between two reads must still give the same output.
  const Case cases[] = {
      {"empty input", "", ""},
      {"LF becomes CR LF", "N10 X1\nN20 X2\n", "N10 X1\r\nN20 X2\r\n"},
      {"CR LF stays CR LF", "N10 X1\r\nN20 X2\r\n", "N10 X1\r\nN20 X2\r\n"},
      {"lone CRs vanish", "N10\rX1\r\r\n", "N10X1\r\n"},
      {"last line without LF", "N10 X1\nN20", "N10 X1\r\nN20"},
      {"Ctrl-Z ends the input",
       "N10 X1\r\nN2\x1a"
       "0 X2\r\n",
       "N10 X1\r\nN2"},
      {"NUL bytes are kept", std::string("N10 \0X1\n", 8), std::string("N10 \0X1\r\n", 9)},
      {"high bytes are kept", "N10 (\xe4\xf6\xfc)\n", "N10 (\xe4\xf6\xfc)\r\n"},
      {"300 characters come out as one line", long_line + "\n", long_line + "\r\n"},
      {"CR-only line ends read as one long line", "N10 X1\rN20 X2\r", "N10 X1N20 X2"},
      {"parameter line is wrapped", "L7/1200\n", "(L7/1200)\r\n"},
      {"wrapped without LF", "N10 L1/20", "(N10 L1/20)"},
      {"comment is nested", "L1/20 (STOCK)\n", "(L1/20 (STOCK))\r\n"},
      {"line emptied by M40 is dropped", "N10\nM40", "N10\r\n"},
      {"line of only M41 and LF keeps its LF", "M41\n", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      Conversion convert;
      EXPECT_EQ(convert(c.input, step), c.expected) << "reads of " << step;
      EXPECT_EQ(convert.status, ConvertStatus::kOk);
    }
  }
}

// The first piece is "G1", 256 spaces and "C": 259 characters. The second piece "C G1 C" keeps its
// first C, which comes before its own G1, and turns only the last one into D; both pieces changed,
// so lines_changed is 2.
TEST(ConvertStreamTest, LongLinesAreScannedInPiecesOf259) {
  // 'C' at 258 is the last character of the first piece: the linear move rule of that
  // piece turns it to D. The second piece starts at 259 with its own scan.
  std::string input = "G1" + std::string(256, ' ') + "C" + "C G1 C" + "\n";
  Conversion convert;
  const std::string output = convert(input);
  std::string expected = "G1" + std::string(256, ' ') + "D" + "C G1 D" + "\r\n";
  EXPECT_EQ(output, expected);
  EXPECT_EQ(convert.stats.lines_changed, 2);

  // A line feed as the 260th character makes a piece of its own.
  Conversion wrap;
  // "L1/5" and 255 spaces fill the 259 characters of the first piece exactly; the closing
  // parenthesis goes right after them and before the CR LF of the line feed's own piece.
  EXPECT_EQ(wrap("L1/5" + std::string(255, ' ') + "\n"),
            "(L1/5" + std::string(255, ' ') + ")" + "\r\n");
}

// Prefix "%\n\0" becomes "%\r\n\0" (4 bytes), the line gives "N10\r\n" (5) and the suffix
// "\r\nM30" becomes "\r\r\nM30" (6), since only the line feed gains a CR: 15 bytes in all. An
// empty input still gets both.
TEST(ConvertStreamTest, PrefixAndSuffixBytes) {
  Conversion convert;
  convert.options.prefix = std::string("%\n\0", 3);
  convert.options.suffix = "\r\nM30";
  EXPECT_EQ(convert("N10\n"), std::string("%\r\n\0N10\r\n\r\r\nM30", 15));
  Conversion empty;
  empty.options.prefix = "A";
  empty.options.suffix = "B";
  EXPECT_EQ(empty(""), "AB");
}

// The L lines supply all the cut-off values, so G22 A8300 becomes one N217 cycle without asking
// the responder. The six changed lines are the five wrapped parameter lines and the cycle line.
TEST(ConvertStreamTest, PartingOffFile) {
  Conversion convert;
  const std::string output = convert(
      "N10 L1/40\r\nN20 L2/12.5\r\nN30 L3/3\r\nN40 L7/1500\r\nN50 L8/0.08\r\n"
      "N60 G59 Z100\r\nN90 G22 A8300\r\nN100 M30\r\n");
  EXPECT_EQ(output,
            "(N10 L1/40)\r\n(N20 L2/12.5)\r\n(N30 L3/3)\r\n(N40 L7/1500)\r\n(N50 L8/0.08)\r\n"
            "N60 G59 Z100\r\nN217G217D40F0.08T12.5V188W3Z100\r\nN100 M30\r\n");
  EXPECT_TRUE(convert.responder.asked.empty());
  EXPECT_EQ(convert.stats.cycles_built, 1);
  EXPECT_EQ(convert.stats.lines_changed, 6);
}

// The responder fills the three values the cycle lacks; the request it saw carries the input path
// and source folder that start_file recorded, and the cycle line gains a CR LF although its input
// had no line feed.
TEST(ConvertStreamTest, CycleLineWithoutLineFeedGetsOne) {
  Conversion convert;
  convert.responder.add([](PartingParameters& p) {
    p.part_diameter = 30;
    p.tube_inner_diameter = 20;
    p.chamfer = 0.5;
  });
  EXPECT_EQ(convert("L9/30\nG22 A8001"), "(L9/30)\r\nN251G251A30B20E0.5\r\n");
  ASSERT_EQ(convert.responder.seen.size(), 1u);
  EXPECT_EQ(convert.responder.seen[0].part_diameter, 30);
  EXPECT_EQ(convert.responder.seen[0].input_path, "in.CNC");
  EXPECT_EQ(convert.responder.seen[0].source_folder, "src");
}

TEST(ConvertStreamTest, AbortEndsTheFileButWritesTheSuffix) {
  // Both answers stop at the N20 cycle: nothing from that line on is written, yet the suffix
  // follows with its line feed as CR LF.
  const std::pair<ScriptedResponder::Answer, ConvertStatus> cases[] = {
      {abandon_file(), ConvertStatus::kAbandoned}, {abandon_run(), ConvertStatus::kRunEnded}};
  for (const auto& [answer, status] : cases) {
    Conversion convert;
    convert.options.suffix = "M30\n";
    convert.responder.add(answer);
    EXPECT_EQ(convert("N10 X1\nN20 G22 A8300\nN30 X2\n"), "N10 X1\r\nM30\r\n");
    EXPECT_EQ(convert.status, status);
  }
}

// The second call resets the material diameter to kMissing through start_file, but the angle turn
// armed in the first file still applies to the next G1, so A30 comes out as A-150.
TEST(ConvertStreamTest, AnglePendingCarriesOverButValuesAreReset) {
  Conversion convert;
  convert("L1/40\nG1 A30\n");
  EXPECT_TRUE(convert.run.flags.angle_pending);
  EXPECT_EQ(convert.run.parting.material_diameter, 40);
  EXPECT_EQ(convert("G1 X5 A30\n"), "G1 X5 A-150\r\n");
  EXPECT_EQ(convert.run.parting.material_diameter, kMissing);
}

// The three blocks share one run and stats without start_file; each checks one failure: a source
// that fails at its end, a sink that takes 1000 of 600000 bytes, and a sink of 3 bytes that fails
// only when the output is flushed.
TEST(ConvertStreamTest, FailuresAreReported) {
  Conversion convert;
  RunState run;
  FileStats stats;
  {
    MemorySource in("N10 X1\n", 1 << 20, /*fail_at_end=*/true);
    MemorySink out;
    EXPECT_EQ(convert_stream(in, out, convert.options, run, stats), ConvertStatus::kReadFailed);
  }
  {
    const std::string long_text(600000, 'X');
    MemorySource in(long_text);
    MemorySink out(1000);
    EXPECT_EQ(convert_stream(in, out, convert.options, run, stats), ConvertStatus::kWriteFailed);
  }
  {
    MemorySource in("N10 X1\n");
    MemorySink out(3);  // only the final flush fails
    EXPECT_EQ(convert_stream(in, out, convert.options, run, stats), ConvertStatus::kWriteFailed);
  }
}

// Logs each change as "line:before|after;", so a whole run compares as one string.
class RecordingObserver : public LineObserver {
 public:
  void line_changed(long line_number, std::string_view before, std::string_view after) override {
    log << line_number << ":" << before << "|" << after << ";";
  }
  std::ostringstream log;
};

// Line numbers count input lines. `before` keeps the line feed but not the CR, which reading
// dropped; the last line "M40" is removed, so its `after` is empty.
TEST(ConvertStreamTest, ObserverSeesChangedLinesWithInputLineNumbers) {
  Conversion convert;
  RecordingObserver observer;
  convert.options.observer = &observer;
  convert("N1 X1\r\nN2 G1 C1\r\nN3\nM40");
  EXPECT_EQ(observer.log.str(), "2:N2 G1 C1\n|N2 G1 D1\n;4:M40|;");
}

// Fills every asked value, so that every cut-off cycle is built.
class FillingResponder : public MissingParameterRequest {
 public:
  // Gives every asked value 2.5, so the run never stops at a cycle and every cut-off cycle is
  // built.
  void request_missing_parameters(PartingParameters& p) override {
    p.material_diameter = p.part_length = p.parting_tool_width = p.parting_speed = p.parting_feed =
        p.part_diameter = p.tube_inner_diameter = p.chamfer = 2.5;
  }
};

TEST(ConvertStreamTest, AgreesWithThePlainDefinitionWhateverTheReads) {
  // Blocks of every rule, carriage returns inside and at the ends of lines, lines around
  // 64 bytes (a block of the chunk index) and 259 (a piece), and inputs longer than a read
  // chunk, cut by reads of every size.
  const std::vector<std::string> tokens = program_vocabulary();
  // Replacements that the scan goes on into, that remove the number, that leave it as it
  // is and that change it into two lines.
  FixedSubroutines map = {{"5", "L5A"}, {"77", ""}, {"1", "1"}, {"95", "9\n5"}};
  FillingResponder responder;
  // The fixed seed 5 makes every round reproducible.
  std::mt19937 random(5);
  for (int round = 0; round < 60; ++round) {
    // Rounds 0, 20 and 40 use 150000 bytes, more than one read chunk; the others use 1 to 3000
    // bytes.
    const std::size_t size = round % 20 == 0 ? 150000 : 1 + random() % 3000;
    std::string input;
    while (input.size() < size) input += tokens[random() % tokens.size()];
    // Every seventh round, from round 3 on, gets a Ctrl-Z at a random place, so the input ends
    // early.
    if (round % 7 == 3) input.insert(random() % input.size(), "\x1a");

    ConversionOptions options;
    options.subroutines = &map;
    options.responder = &responder;
    options.prefix = "%\n";
    options.suffix = "M30\n";
    RunState plain_run;
    start_file(plain_run, "in.CNC", "src");
    RecordingObserver plain_observer;
    ConversionOptions plain_options = options;
    plain_options.observer = &plain_observer;
    // The reference is converted once per round with its own run and observer; every read size and
    // observer setting below must match its output, observer log, stats and final run state.
    const PlainConversion expected = convert_plainly(input, plain_options, plain_run);
    ASSERT_EQ(expected.status, ConvertStatus::kOk);
    for (const std::size_t step : {std::size_t{1}, std::size_t{63}, std::size_t{64},
                                   std::size_t{65}, std::size_t{5000}, std::size_t{1} << 20}) {
      // Reads of one byte are left out for inputs above 5000 bytes.
      if (step == 1 && input.size() > 5000) continue;
      // An observer must see every line as read, which the conversion's shortcuts do not
      // keep; a run without one takes them.
      for (const bool observed : {true, false}) {
        SCOPED_TRACE(testing::Message() << "round " << round << ", reads of " << step
                                        << (observed ? ", observed" : ""));
        Conversion convert;
        RecordingObserver observer;
        convert.options = options;
        if (observed) convert.options.observer = &observer;
        ASSERT_EQ(convert(input, step), expected.output);
        if (observed) {
          EXPECT_EQ(observer.log.str(), plain_observer.log.str());
        }
        EXPECT_TRUE(same_stats(convert.stats, expected.stats));
        EXPECT_EQ(convert.run, plain_run);
      }
    }
  }
}

// Files on disk in a fresh folder.
class ConvertFileTest : public testing::Test {
 protected:
  void SetUp() override { options_.responder = &responder_; }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(dir_))
      result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
  }
  // An empty output name is passed on as empty, so it means a dry run and not the folder's own
  // path.
  ConvertStatus convert(const std::string& in, const std::string& out) {
    return convert_file(path(in), out.empty() ? "" : path(out), dir_.string(), options_, run_,
                        stats_);
  }

  // temp_ is declared before dir_, so it is constructed first and dir_ binds to the path of a
  // folder that already exists; swapping the two would bind dir_ to an unconstructed object.
  TempFolder temp_;
  const fs::path& dir_ = temp_.path();
  ConversionOptions options_;
  ScriptedResponder responder_;
  RunState run_;
  FileStats stats_;
};

// The old output is longer than the new text, yet only the new text remains, and no other name is
// left in the folder.
TEST_F(ConvertFileTest, ConvertsAndReplacesAnExistingOutput) {
  write("PART.CNC", "N10 G1 C1\r\n");
  write("PART.CN1", "old output that is longer than the new one\r\n");
  EXPECT_EQ(convert("PART.CNC", "PART.CN1"), ConvertStatus::kOk);
  EXPECT_EQ(read("PART.CN1"), "N10 G1 D1\r\n");
  EXPECT_EQ(read("PART.CNC"), "N10 G1 C1\r\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"PART.CN1", "PART.CNC"}));
}

TEST_F(ConvertFileTest, WritesOutputNamesOfTheLongestLength) {
#ifdef _WIN32
  GTEST_SKIP() << "the whole path would exceed the classic Windows path limit";
#endif
  // 251 letters and ".CN1" make 255 bytes.
  const std::string longest = std::string(251, 'P') + ".CN1";  // 255 bytes
  write("PART.CNC", "N10\r\n");
  EXPECT_EQ(convert("PART.CNC", longest), ConvertStatus::kOk);
  EXPECT_EQ(read(longest), "N10\r\n");
}

// The same file is recognized through the identical name, through a path that goes into a
// subfolder and back, and, outside Windows, through a symbolic link; the input stays unchanged
// each time.
TEST_F(ConvertFileTest, RefusesToWriteOverTheInput) {
  write("PART.CNC", "N10 G1 C1\r\n");
  fs::create_directory(dir_ / "same");
  EXPECT_EQ(convert("PART.CNC", "PART.CNC"), ConvertStatus::kSameFile);
  EXPECT_EQ(convert("PART.CNC", "same/../PART.CNC"), ConvertStatus::kSameFile);
#ifdef _WIN32
  // Names differ only in case when the new extension is the old one in other letters.
  EXPECT_EQ(convert("PART.CNC", "part.cnc"), ConvertStatus::kSameFile);
  EXPECT_EQ(read("PART.CNC"), "N10 G1 C1\r\n");
  GTEST_SKIP() << "symbolic links need extra rights on Windows";
#endif
  fs::create_symlink(dir_ / "PART.CNC", dir_ / "LINK.CNC");
  EXPECT_EQ(convert("PART.CNC", "LINK.CNC"), ConvertStatus::kSameFile);
  EXPECT_EQ(read("PART.CNC"), "N10 G1 C1\r\n");
}

// A folder named like an input and a missing input both fail to open; a target folder that does
// not exist fails the output; the listing shows nothing was created.
TEST_F(ConvertFileTest, InputsThatCannotBeRead) {
  fs::create_directory(dir_ / "FOLDER.CNC");
  EXPECT_EQ(convert("FOLDER.CNC", "FOLDER.CN1"), ConvertStatus::kInputOpenFailed);
  EXPECT_EQ(convert("MISSING.CNC", "MISSING.CN1"), ConvertStatus::kInputOpenFailed);
  write("PART.CNC", "N10\n");
  EXPECT_EQ(convert("PART.CNC", "nofolder/PART.CN1"), ConvertStatus::kOutputOpenFailed);
  EXPECT_EQ(names(), (std::vector<std::string>{"FOLDER.CNC", "PART.CNC"}));
}

// The previous output keeps its content and no temporary file remains.
TEST_F(ConvertFileTest, AbandonedFileLeavesNothingNewAndNoTemporaryFile) {
  write("PART.CNC", "N10 X1\nG22 A8300\n");
  write("PART.CN1", "previous output\r\n");
  responder_.add(abandon_file());
  EXPECT_EQ(convert("PART.CNC", "PART.CN1"), ConvertStatus::kAbandoned);
  EXPECT_EQ(read("PART.CN1"), "previous output\r\n");  // deleting it is the batch run's task
  EXPECT_EQ(names(), (std::vector<std::string>{"PART.CN1", "PART.CNC"}));
}

// The output holds the lines before the cycle and the suffix, under its final name.
TEST_F(ConvertFileTest, EndedRunKeepsTheOutputAsFarAsWritten) {
  write("PART.CNC", "N10 X1\nG22 A8300\nN30\n");
  options_.suffix = "M30\n";
  responder_.add(abandon_run());
  EXPECT_EQ(convert("PART.CNC", "PART.CN1"), ConvertStatus::kRunEnded);
  EXPECT_EQ(read("PART.CN1"), "N10 X1\r\nM30\r\n");
}

TEST_F(ConvertFileTest, RunawayLineLeavesNoOutput) {
  // The replacement for 5 contains A5 again, so the line keeps growing until the conversion gives
  // up with kRunawayLine and leaves no file.
  FixedSubroutines map{{"5", "1A5"}};
  options_.subroutines = &map;
  write("PART.CNC", "N10 X1\nG71 A5\n");
  EXPECT_EQ(convert("PART.CNC", "PART.CN1"), ConvertStatus::kRunawayLine);
  EXPECT_EQ(names(), (std::vector<std::string>{"PART.CNC"}));
}

// A dry run still counts the changed line but creates no file.
TEST_F(ConvertFileTest, DryRunWritesNothing) {
  write("PART.CNC", "N10 G1 C1\n");
  EXPECT_EQ(convert("PART.CNC", ""), ConvertStatus::kOk);
  EXPECT_EQ(stats_.lines_changed, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"PART.CNC"}));
}

// Every status is exactly one of: converted, stopped by the user, failed; and the files of
// an entry were opened unless it failed.
TEST(ConvertStatusTest, EachStatusIsConvertedStoppedOrFailed) {
  // Walks every value from 0 to kInterrupted, the last enumerator; the sum of the three flags
  // being 1 means each status falls into exactly one group.
  for (int value = 0; value <= static_cast<int>(ConvertStatus::kInterrupted); ++value) {
    const auto status = static_cast<ConvertStatus>(value);
    SCOPED_TRACE(describe(status));
    EXPECT_EQ((status == ConvertStatus::kOk) + user_stopped(status) + is_failure(status), 1);
    EXPECT_EQ(files_opened(status), !is_failure(status));
  }
}

}  // namespace
}  // namespace tx8conv
