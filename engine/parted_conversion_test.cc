/*
 * Checks that convert_in_parts matches convert_stream on one thread: the same output, status,
 * counts, end state and questions. The `convert` helper runs either path over an in-memory source
 * and sink with one fixed subroutine map and a logging responder, and turns each result into
 * strings that expect_same compares. Random programs from `program` mix moves, parameter words,
 * zero points and cycles, while hand-built texts cover a value changed mid-part, overlong lines,
 * angle chains, a map that changes in its copies, and failing reads and writes.
 */
#include "engine/parted_conversion.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/memory_stream.h"
#include "engine/test_support.h"

namespace tx8conv {
namespace {

// Answers every request and writes down what it was asked and what the record held. The
// `abandon_at`-th request (from 1; 0: none) abandons the file instead.
class LoggingResponder : public MissingParameterRequest {
 public:
  // With `abandon_at` 0 no request abandons, since the count is at least 1 when it is compared.
  explicit LoggingResponder(int abandon_at = 0) : abandon_at_(abandon_at) {}
  void request_missing_parameters(PartingParameters& p) override {
    ++requests_;
    // The log takes the set and every value before any answer, so two runs log alike only if they
    // asked in the same order with the same record.
    log << static_cast<int>(p.parameter_set) << ':' << p.material_diameter << ',' << p.part_length
        << ',' << p.parting_tool_width << ',' << p.parting_speed << ',' << p.parting_feed << ','
        << p.part_diameter << ',' << p.tube_inner_diameter << ',' << p.chamfer << ','
        << p.zero_point << ';';
    if (requests_ == abandon_at_) {
      p.abort_file = true;
      return;
    }
    // Each request answers a different value: the first gives 11, the second 12. A request
    // answered out of turn therefore also changes the values that later cycle blocks write.
    const double answer = 10 + requests_;
    p.material_diameter = p.part_length = p.parting_tool_width = p.parting_speed = p.parting_feed =
        p.part_diameter = p.tube_inner_diameter = p.chamfer = p.zero_point = answer;
  }
  std::ostringstream log;

 private:
  int abandon_at_;
  int requests_ = 0;
};

std::string describe_stats(const FileStats& stats) {
  std::ostringstream out;
  out << stats.lines_changed << ' ' << stats.cycles_built << ' ' << stats.calls_mapped << ' '
      << stats.calls_unmapped << ':';
  for (const UnmappedCall& call : stats.unmapped_calls)
    out << ' ' << call.line_number << '/' << call.digits;
  return out.str();
}

std::string describe_state(const RunState& run) {
  std::ostringstream out;
  const PartingParameters& p = run.parting;
  // Seventeen significant digits print any two different doubles differently, so states that
  // differ only in a last bit still compare unequal.
  out.precision(17);
  out << run.flags.angle_pending << ' ' << p.material_diameter << ' ' << p.part_length << ' '
      << p.parting_tool_width << ' ' << p.parting_speed << ' ' << p.parting_feed << ' '
      << p.part_diameter << ' ' << p.tube_inner_diameter << ' ' << p.chamfer << ' ' << p.zero_point
      << ' ' << run.cycle_selector << ' ' << p.abort_file << p.abort_all;
  return out.str();
}

// Everything a conversion shows: its output, status, counts, end state and questions.
struct Outcome {
  std::string output;
  ConvertStatus status;
  std::string stats;
  std::string state;
  std::string questions;
};

// `threads` 0 runs convert_stream as the reference, and any other count runs convert_in_parts.
// `read_step`, `write_limit` and `read_fails_at_end` go unchanged to the memory source and sink.
Outcome convert(const std::string& text, std::size_t threads, int abandon_at, bool armed,
                std::size_t read_step, std::size_t write_limit = std::string::npos,
                bool read_fails_at_end = false) {
  FixedSubroutines map = {{"5", "9005"}, {"77", ""}, {"", "1"}, {"9", "1A9"}};
  LoggingResponder responder(abandon_at);
  ConversionOptions options;
  options.prefix = "%\n";
  options.suffix = "M30\n";
  options.subroutines = &map;
  options.responder = &responder;
  options.worker_threads = threads;
  RunState run;
  start_file(run, "in", "folder");
  // Stands for an angle turn armed by the file before, which the first part's assumed angle state
  // must match.
  run.flags.angle_pending = armed;
  FileStats stats;
  MemorySource source(text, read_step, read_fails_at_end);
  MemorySink sink(write_limit);
  Outcome outcome;
  outcome.status = threads == 0 ? convert_stream(source, sink, options, run, stats)
                                : convert_in_parts(source, sink, options, run, stats);
  outcome.output = std::move(sink.text);
  outcome.stats = describe_stats(stats);
  outcome.state = describe_state(run);
  outcome.questions = responder.log.str();
  return outcome;
}

void expect_same(const Outcome& parted, const Outcome& plain) {
  EXPECT_EQ(parted.status, plain.status);
  // EXPECT_TRUE with a size message, rather than EXPECT_EQ, keeps a failure from printing outputs
  // several megabytes long.
  EXPECT_TRUE(parted.output == plain.output)
      << "outputs differ in size " << parted.output.size() << " against " << plain.output.size();
  EXPECT_EQ(parted.stats, plain.stats);
  EXPECT_EQ(parted.state, plain.state);
  EXPECT_EQ(parted.questions, plain.questions);
}

// A program of about `size` bytes from blocks of every kind. `values_every` sets how often
// (in blocks) the parting-off values are set again, `cycles_every` how often a cycle comes.
std::string program(std::mt19937& random, std::size_t size, int values_every, int cycles_every) {
  static const std::vector<std::string> blocks = {
      "G1 X20 Z-5 F0.2", "G01 X1 C2", "G1 A30 F0.1", "G1 X10 A30", "G9 A-12.5",    "G92 P2500",
      "M40 S900",        "M41",       "G71 A5",      "G72 A77",    "G73 A 12",     "(NOTE C)",
      "G2 X3 Z4 I1",     "T0101",     "M3 S1200 M8", "G0 X100",    "(C A G1 P) A", "A-0",
  };
  // Parameter words and the zero point. On a values block each is written with a chance of three
  // in four, so some values go a long time without being set again.
  static const std::vector<std::string> values = {"L1/40", "L2/80", "L3/3",  "L7/900",  "L8/0.1",
                                                  "L9/30", "L10/0", "L11/1", "G59 Z120"};
  std::string text;
  long block = 0;
  while (text.size() < size) {
    ++block;
    std::string line;
    // With `values_every` 40, blocks 40, 80, 120 and so on come after a run of value lines.
    if (values_every > 0 && block % values_every == 0) {
      for (const std::string& value : values)
        if (random() % 4 != 0) text += value + "\r\n";
    }
    if (cycles_every > 0 && block % cycles_every == 0)
      line = random() % 2 ? "G22 A8300" : "G22 A800" + std::to_string(random() % 4);
    else if (random() % 40000 == 0)
      line = std::vector<std::string>{"L1 25", "G59", "(L2 NOTE)"}[random() % 3];  // gone missing
    else
      line = "N" + std::to_string(block) + " " + blocks[random() % blocks.size()];
    // About one line in 50 ends in a bare line feed, so parts are cut after both line endings.
    text += line + (random() % 50 == 0 ? "\n" : "\r\n");
  }
  return text;
}

TEST(PartedConversionTest, AgreesWithTheConversionOnOneThread) {
  struct Case {
    std::string_view name;
    std::size_t size;
    int values_every;  // 0: never after the start
    int cycles_every;  // 0: none
    int abandon_at;
    bool armed;  // an angle turn armed by the file before
  };
  const Case cases[] = {
      {"values and cycles everywhere", 3000000, 40, 25, 0, false},
      {"values at the start only, few cycles", 2000000, 0, 9000, 0, false},
      {"values at the start only, many cycles", 1500000, 0, 50, 0, true},
      {"no cycle", 1500000, 0, 0, 0, true},
      {"abandoned in the middle", 2000000, 0, 3000, 4, false},
      {"one part", 100000, 40, 25, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeding from the size gives each case the same text on every run.
    std::mt19937 random(static_cast<unsigned>(c.size));
    std::string text = "%\r\n";
    // Only the cut-off values are set here. With no L9, L10 or L11, the first part-geometry cycle
    // must ask.
    if (c.values_every == 0) text += "L1/40\r\nL2/80\r\nL3/3\r\nL7/900\r\nL8/0.1\r\nG59 Z120\r\n";
    text += program(random, c.size, c.values_every, c.cycles_every);
    // The parted runs read in steps of 70000 rather than npos, so their result must not depend on
    // the read step either.
    const Outcome plain = convert(text, 0, c.abandon_at, c.armed, std::string::npos);
    for (const std::size_t threads : {1, 3}) {
      SCOPED_TRACE(testing::Message() << threads << " workers");
      expect_same(convert(text, threads, c.abandon_at, c.armed, 70000), plain);
    }
  }
}

// `body` with a chain of 10,000 angle-only blocks after its first `offset` bytes.
std::string angle_chain(const std::string& body, std::size_t offset) {
  std::string text = body.substr(0, offset) + "\r\n";
  // Each link is 8 bytes, so the chain takes 80000 bytes after `offset`, followed by one block
  // with both a move and an angle.
  for (int i = 0; i < 10000; ++i) text += "G1 A30\r\n";
  return text + "G1 X1 A30\r\n" + body;
}

TEST(PartedConversionTest, AValueChangedOutOfSightOfTheNextParts) {
  // The values are set at the start and stay for six parts; then L1 changes in the middle
  // of a part. The next part does not set it and has no cycle; the one after has a cycle
  // and then sets L1 again. Workers that assumed the old value must not be believed.
  const std::string filler_line = "N10 G1 X20 Z-5 F0.2\r\n";
  auto filler = [&](std::size_t size) {
    std::string text;
    while (text.size() < size) text += filler_line;
    return text;
  };
  std::string text = "L1/40\r\nL2/80\r\nL3/3\r\nL7/900\r\nL8/0.1\r\nG59 Z120\r\n";
  // Six and a half parts of filler: 6 × 262144 + 131072 = 1703936 bytes, so the changed L1 lands
  // in the middle of the seventh part.
  text += filler(kShortestPartedText * 6 + kShortestPartedText / 2) + "L1/41\r\n";
  // The cycle reads L1 a quarter part before the second L1/41. A worker that assumed 40 and saw L1
  // set again later in the part must still be rejected.
  text += filler(kShortestPartedText * 2) + "G22 A8300\r\n" + filler(kShortestPartedText / 4);
  text += "L1/41\r\n" + filler(kShortestPartedText);
  const Outcome plain = convert(text, 0, 0, false, std::string::npos);
  // Proves the reference cycle really wrote the changed value 41, so the comparison below tests
  // the case it means to.
  ASSERT_NE(plain.output.find("G217D41F"), std::string::npos);
  for (const std::size_t threads : {1, 3}) {
    SCOPED_TRACE(testing::Message() << threads << " workers");
    expect_same(convert(text, threads, 0, false, std::string::npos), plain);
  }
}

TEST(PartedConversionTest, OddTextsAgreeToo) {
  std::mt19937 random(7);
  const std::string body = program(random, 1200000, 40, 25);
  const std::string plain_moves = program(random, 1200000, 0, 0);
  struct Case {
    std::string_view name;
    std::string text;
    ConvertStatus status = ConvertStatus::kOk;
  };
  // Each case is first converted on one thread and must end with its expected status. Only then is
  // the parted run on two workers compared with it.
  const Case cases[] = {
      {"a line longer than a part in the middle",
       body.substr(0, 500000) + std::string(300000, 'X') + "A30 G1 C1\r\n" + body},
      {"carriage returns alone end the lines", std::string(400000, 'Y') + "\r" + body},
      {"Ctrl-Z in the third part", body.substr(0, 600000) + "\x1a" + body},
      {"no line feed at the end", body + "G1 C5"},
      // The chains of blocks that arm and turn in turn cross into the next part with more
      // lines than the lines before a part show; one of the two leaves the turn armed.
      {"angle-only blocks across parts, even", angle_chain(plain_moves, 200001)},
      {"angle-only blocks across parts, odd", angle_chain(plain_moves, 200009)},
      {"a runaway call in the fourth part",
       body.substr(0, 800000) + "G71 A9\r\n" + body.substr(0, 300000), ConvertStatus::kRunawayLine},
      {"a cut-off speed out of range late",
       body +
           "L1/99999999999999999999\r\nL7/9999999\r\nL2/1\r\nL3/1\r\nL8/1\r\nG59 Z1\r\n"
           "G22 A8300\r\n" +
           body,
       ConvertStatus::kSpeedOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome plain = convert(c.text, 0, 0, false, std::string::npos);
    ASSERT_EQ(plain.status, c.status);
    // Reads of 1 MiB let one read span several parts.
    expect_same(convert(c.text, 2, 0, false, 1 << 20), plain);
  }
}

// A map whose copies for other threads answer from an older state of the map and then
// tell that it changed while they held it.
class ChangingMap : public SubroutineLookup {
 public:
  explicit ChangingMap(std::string answer, bool copy = false)
      : answer_(std::move(answer)), copy_(copy) {}
  std::optional<std::string> find_replacement(std::string_view digits) override {
    if (digits != "5") return std::nullopt;
    return answer_;
  }
  std::unique_ptr<SubroutineLookup> copy_for_another_thread() const override {
    // A copy answers 4711 where the map itself answers 9005, and it marks itself as a copy.
    return std::make_unique<ChangingMap>("4711", true);
  }
  // No copy ever answers as held, so every part that a worker converted must be converted again on
  // the caller's thread with the original map.
  bool answered_as_held() override { return !copy_; }

 private:
  std::string answer_;
  bool copy_;
};

TEST(PartedConversionTest, PartsWhoseMapChangedMeanwhileAreConvertedAgain) {
  std::string text;
  while (text.size() < 4 * kShortestPartedText) text += "N10 G71 A5\r\nN20 G1 X1 C2\r\n";
  ChangingMap map("9005");
  DeclinedRequests responder;
  ConversionOptions options;
  options.subroutines = &map;
  options.responder = &responder;
  options.worker_threads = 2;
  RunState run;
  FileStats stats;
  MemorySource source(text);
  MemorySink sink;
  ASSERT_EQ(convert_in_parts(source, sink, options, run, stats), ConvertStatus::kOk);
  // A 4711 in the output would mean a worker's part was written even though its map had changed.
  EXPECT_EQ(sink.text.find("4711"), std::string::npos);
  // Counts one mapped call per pair, which holds only if no call is counted both by a worker and
  // on the caller's retry.
  EXPECT_EQ(stats.calls_mapped, static_cast<long>(text.size() / 26));
}

TEST(PartedConversionTest, FailedReadsAndWrites) {
  std::mt19937 random(11);
  const std::string text = program(random, 1500000, 40, 25);
  {
    SCOPED_TRACE("a read fails after the text");
    // The source fails one read after giving the whole text, and only the status and the questions
    // are compared.
    const Outcome plain = convert(text, 0, 0, false, 100000, std::string::npos, true);
    ASSERT_EQ(plain.status, ConvertStatus::kReadFailed);
    const Outcome parted = convert(text, 2, 0, false, 100000, std::string::npos, true);
    EXPECT_EQ(parted.status, ConvertStatus::kReadFailed);
    EXPECT_EQ(parted.questions, plain.questions);
  }
  {
    SCOPED_TRACE("a write fails midway; the questions still come");
    // The sink stops taking text after 700000 bytes, yet the conversion must still ask the same
    // questions and end in the same state as on one thread.
    const Outcome plain = convert(text, 0, 0, false, std::string::npos, 700000);
    ASSERT_EQ(plain.status, ConvertStatus::kWriteFailed);
    const Outcome parted = convert(text, 2, 0, false, std::string::npos, 700000);
    EXPECT_EQ(parted.status, ConvertStatus::kWriteFailed);
    EXPECT_EQ(parted.questions, plain.questions);
    EXPECT_EQ(parted.state, plain.state);
  }
}

}  // namespace
}  // namespace tx8conv
