// The subroutine call rule, seen through scan_line with a map held in memory.
#include <gtest/gtest.h>

#include "engine/scanner.h"
#include "engine/test_support.h"

namespace tx8conv {
namespace {

// Each case scans one line with a fresh run and fresh stats, then checks the rewritten line and
// both call counts; a replacement need not be digits, as "7" to "L7X" shows, and "16" is not in
// the map, so it counts as unmapped.
TEST(SubroutineCallRuleTest, Table) {
  FixedSubroutines map{{"12", "912"}, {"15", "915"}, {"7", "L7X"}};
  struct Case {
    std::string line;
    std::string expected;
    long mapped;
    long unmapped;
  };
  const Case cases[] = {
      {"N10 G71 A15\n", "N10 G71 A915\n", 1, 0},
      {"N20 G72 A 12\n", "N20 G72 A912\n", 1, 0},
      {"N30 G73 A16\n", "N30 G73 A16\n", 0, 1},
      {"N40 G71 A15 (A12)\n", "N40 G71 A915 (A12)\n", 1, 0},
      {"G71 A12 A15 A 7 M41\n", "G71 A912 A915 AL7X M41\n", 3, 0},
      {"G71 A 12 X1\n", "G71 A912 X1\n", 1, 0},
      {"G71 X1\n", "G71 X1\n", 0, 0},
      {"G71 AB\n", "G71 AB\n", 0, 1},
      {"G710 A15\n", "G710 A15\n", 0, 0},  // G710 is no call
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RunState run;
    FileStats stats;
    // The last argument is the line number that unmapped calls are recorded with, as the 42 of the
    // test below shows.
    LineContext context{run, true, &map, nullptr, &stats, 3};
    std::string line = c.line;
    EXPECT_EQ(scan_line(line, context), ScanStatus::kHandled);
    EXPECT_EQ(line, c.expected);
    EXPECT_EQ(stats.calls_mapped, c.mapped);
    EXPECT_EQ(stats.calls_unmapped, c.unmapped);
  }
}

TEST(SubroutineCallRuleTest, EmptyDigitRunIsLookedUpToo) {
  // An 'A' with no digits after it looks up the empty digit text, which a map may hold like any
  // other.
  FixedSubroutines map{{"", "500"}};
  RunState run;
  LineContext context{run, true, &map};
  std::string line = "G71 A X\n";
  scan_line(line, context);
  EXPECT_EQ(line, "G71 A500 X\n");
}

TEST(SubroutineCallRuleTest, ReplacementHoldingAnAIsAFurtherCall) {
  // "A1" becomes "A2A3", and scanning goes on past the '2' to the new 'A', whose "3" is then
  // mapped to "9".
  FixedSubroutines map{{"1", "2A3"}, {"3", "9"}};
  RunState run;
  LineContext context{run, true, &map};
  std::string line = "G71 A1\n";
  scan_line(line, context);
  EXPECT_EQ(line, "G71 A2A9\n");
}

TEST(SubroutineCallRuleTest, UnmappedCallsAreRecordedWithTheirLine) {
  FixedSubroutines map{FixedSubroutines::Entries{}};
  RunState run;
  FileStats stats;
  LineContext context{run, true, &map, nullptr, &stats, 42};
  // Both calls are unmapped in the empty map; they are kept in the order they appear, and "A 7"
  // keeps only its digits.
  std::string line = "G72 A16 A 7\n";
  scan_line(line, context);
  ASSERT_EQ(stats.unmapped_calls.size(), 2u);
  EXPECT_EQ(stats.unmapped_calls[0].line_number, 42);
  EXPECT_EQ(stats.unmapped_calls[0].digits, "16");
  EXPECT_EQ(stats.unmapped_calls[1].digits, "7");
}

TEST(SubroutineCallRuleTest, MapsThatFeedThemselvesAreStopped) {
  struct Case {
    FixedSubroutines::Entries entries;
    std::string line;
  };
  // "" to "AA" and "5" to "1A5" each yield a new call to the same entry with every replacement, so
  // the line only grows.
  const Case cases[] = {{{{"", "AA"}}, "G71 A\n"}, {{{"5", "1A5"}}, "G71 A5\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FixedSubroutines map(c.entries);
    RunState run;
    LineContext context{run, true, &map};
    std::string line = c.line;
    EXPECT_EQ(scan_line(line, context), ScanStatus::kRunaway);
    // The length is checked after each replacement, and a value holds at most 9 bytes, so the line
    // ends at most that far past the limit.
    EXPECT_LE(line.size(), kMaxLineLength + 9);
  }
}

}  // namespace
}  // namespace tx8conv
