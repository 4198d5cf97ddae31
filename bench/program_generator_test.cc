// The benchmark data must come out the same everywhere, and converting it must run every
// rule without a single question, else the benchmark times something else than a real run.
#include "bench/program_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/convert.h"
#include "engine/memory_stream.h"
#include "engine/subroutine_map.h"
#include "engine/test_support.h"

namespace tx8conv {
namespace {

constexpr int kMapEntries = 1000;

struct Converted {
  ConvertStatus status;
  std::string text;
  FileStats stats;
  std::vector<ParameterSet> asked;
};

// Converts `program` with the generated map of kMapEntries entries, read from a real file.
Converted convert_with_map(const std::string& program) {
  TempFolder folder;
  std::ofstream(folder / "Varsik.INI", std::ios::binary) << subroutine_map_text(kMapEntries);
  TableLookup map(SubroutineMap(folder / "Varsik.INI").current());
  ScriptedResponder nobody;  // fails the test if anything is asked
  ConversionOptions options;
  options.subroutines = &map;
  options.responder = &nobody;

  RunState run;
  start_file(run, "P.CNC", "");
  MemorySource in(program);
  MemorySink out;
  Converted converted;
  converted.status = convert_stream(in, out, options, run, converted.stats);
  converted.text = std::move(out.text);
  converted.asked = nobody.asked;
  return converted;
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

TEST(SeededRandomTest, IsTheStandardSplitMix64) {
  // The published first outputs for seed 0, which make the data the same on every platform.
  SeededRandom random{0};
  EXPECT_EQ(random.next(), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(random.next(), 0x6E789E6AA1B965F4ULL);
}

TEST(ProgramGeneratorTest, SeedDecidesTheBytes) {
  const std::string program = ProgramGenerator(7, kMapEntries).program(50000);
  EXPECT_EQ(program, ProgramGenerator(7, kMapEntries).program(50000));
  EXPECT_NE(program, ProgramGenerator(8, kMapEntries).program(50000));
  EXPECT_GE(program.size(), 50000u);
  EXPECT_LT(program.size(), 50000u + 512);
  // CR LF line ends only.
  const auto count = [&](char c) { return std::count(program.begin(), program.end(), c); };
  EXPECT_EQ(count('\r'), count('\n'));
  EXPECT_EQ(program.find("\r\n\n"), std::string::npos);
  EXPECT_TRUE(program.ends_with("M30\r\n"));
}

TEST(ProgramGeneratorTest, ProgramRunsEveryRuleWithoutAQuestion) {
  const std::string program = ProgramGenerator(3, kMapEntries).program(400000);
  const Converted converted = convert_with_map(program);
  ASSERT_EQ(converted.status, ConvertStatus::kOk);
  EXPECT_TRUE(converted.asked.empty());
  EXPECT_GT(converted.stats.cycles_built, 0);
  EXPECT_EQ(converted.stats.calls_unmapped, 0);
  // About one subroutine call in 20 lines, the density the benchmark stands for.
  const auto lines = std::count(program.begin(), program.end(), '\n');
  EXPECT_GT(converted.stats.calls_mapped * 22, lines);
  EXPECT_LT(converted.stats.calls_mapped * 18, lines);

  struct Kind {
    std::string_view name;
    std::string_view in_input;
    std::string_view in_output;      // empty: nothing to look for
    std::string_view not_in_output;  // empty: nothing to look for
  };
  const Kind kinds[] = {
      {"rapid moves", " G0 X", "", ""},
      {"arcs", " G3 X", "", ""},
      {"linear move alternative", " G01 X", "", ""},
      {"C after a linear move", " C", "", " C"},
      {"angle-only block, then a turned angle", " G1 A", " A-", ""},
      {"G92 P", "G92 P", "G92 S", "G92 P"},
      {"M40", " M40 S", "", "M40"},
      {"M41", " M41 S", "", "M41"},
      {"parameter words, commented out", " L12/", "(N", ""},
      {"parameter word alternatives", " L0", "", ""},
      {"zero point", " G59 Z", " G59 Z", ""},
      {"cut-off cycle", " G22 A8300", "N217G217D", "A8300"},
      {"part-geometry cycle", " G22 A800", "N251G251A", "A800"},
      {"G71 call", " G71 A", " G71 A90", ""},
      {"G72 call", " G72 A", " G72 A90", ""},
      {"G73 call", " G73 A", " G73 A90", ""},
      {"call with a blank before the number", " A ", "", " A "},
      {"comments", "\n(SCHRUPPEN AUSSENKONTUR)\r\n", "", ""},
      {"tools", " T0", " T0", ""},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    EXPECT_TRUE(contains(program, kind.in_input));
    if (!kind.in_output.empty()) {
      EXPECT_TRUE(contains(converted.text, kind.in_output));
    }
    if (!kind.not_in_output.empty()) {
      EXPECT_FALSE(contains(converted.text, kind.not_in_output));
    }
  }
}

TEST(ProgramGeneratorTest, EveryCallOfTheCallProgramIsMapped) {
  const Converted converted = convert_with_map(ProgramGenerator(5, kMapEntries).call_program(3000));
  ASSERT_EQ(converted.status, ConvertStatus::kOk);
  EXPECT_EQ(converted.stats.calls_mapped, 3000);
  EXPECT_EQ(converted.stats.calls_unmapped, 0);
}

}  // namespace
}  // namespace tx8conv
