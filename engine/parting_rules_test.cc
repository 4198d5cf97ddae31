// The parting-off rules, seen through scan_line.
#include <gtest/gtest.h>

#include <limits>

#include "engine/scanner.h"
#include "engine/test_support.h"

namespace tx8conv {
namespace {

// Bundles what one scan_line call needs. Every test builds a fresh one, so each captured value
// starts at kMissing unless the test sets it.
struct Scan {
  RunState run;
  ScriptedResponder responder;
  FileStats stats;

  // Scans one line and returns it; the status lands in `status`.
  std::string operator()(std::string line) {
    // Only the second field is set, to true; it stands where convert_plainly passes
    // remove_m40_m41. The context is rebuilt on every call but refers to the same run, responder
    // and stats, so answers and counts carry into the next call.
    LineContext context{run, true, nullptr, &responder, &stats};
    status = scan_line(line, context);
    return line;
  }
  // Starts at kHandled and is overwritten by each call.
  ScanStatus status = ScanStatus::kHandled;
};

TEST(ParameterWordRuleTest, CapturesValuesAndMarksTheLine) {
  struct Case {
    std::string line;
    double PartingParameters::*field;
    double value;
  };
  // Each case names its field through a pointer to member, so one loop checks every parameter
  // word. L01 captures the same field as L1. A value needs the slash: "L1 40" and a bare "L1" both
  // give kMissing, while "L1/-3" keeps -3 as written. G59 takes the Z value even after another
  // axis.
  const Case cases[] = {
      {"N10 L1/40\n", &PartingParameters::material_diameter, 40},
      {"L01/40", &PartingParameters::material_diameter, 40},
      {"L2/12.5", &PartingParameters::part_length, 12.5},
      {"L3/3", &PartingParameters::parting_tool_width, 3},
      {"L7/1500", &PartingParameters::parting_speed, 1500},
      {"L8/0.08", &PartingParameters::parting_feed, 0.08},
      {"L9/30", &PartingParameters::part_diameter, 30},
      {"L10/20", &PartingParameters::tube_inner_diameter, 20},
      {"L11/.5", &PartingParameters::chamfer, 0.5},
      {"L1 40", &PartingParameters::material_diameter, kMissing},
      {"L1/-3", &PartingParameters::material_diameter, -3},
      {"L1", &PartingParameters::material_diameter, kMissing},
      {"G59 Z100", &PartingParameters::zero_point, 100},
      {"G59 X5 Z-20.5", &PartingParameters::zero_point, -20.5},
      {"G59", &PartingParameters::zero_point, kMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Scan scan;
    // Starts at 77 so that an expected kMissing proves the rule wrote kMissing rather than leaving
    // the field alone.
    scan.run.parting.*c.field = 77;
    // These rules never change the text, line feed included.
    EXPECT_EQ(scan(c.line), c.line);
    EXPECT_EQ(scan.run.parting.*c.field, c.value);
    // Only the L words mark the line, so the G59 cases expect no comment-out.
    EXPECT_EQ(scan.run.flags.comment_out, c.line.find('L') != std::string::npos);
  }
}

// L4, L5, L6 and L12 carry no captured value: the line is marked, and the two sample fields keep
// their defaults.
TEST(ParameterWordRuleTest, WordsWithoutAFieldOnlyMarkTheLine) {
  for (const char* line : {"L4/5", "L5/5", "L6/5", "L12/5"}) {
    SCOPED_TRACE(line);
    Scan scan;
    scan(line);
    EXPECT_TRUE(scan.run.flags.comment_out);
    const PartingParameters fresh;
    EXPECT_EQ(scan.run.parting.material_diameter, fresh.material_diameter);
    EXPECT_EQ(scan.run.parting.chamfer, fresh.chamfer);
  }
}

void set_cut_off_values(PartingParameters& p) {
  p.material_diameter = 40;
  p.part_length = 12.5;
  p.parting_tool_width = 3;
  p.parting_speed = 1500;
  p.parting_feed = 0.08;
  p.zero_point = 100;
}

void set_part_geometry_values(PartingParameters& p) {
  p.part_diameter = 30;
  p.tube_inner_diameter = 20;
  p.chamfer = 0.5;
}

TEST(CycleRuleTest, BuildsTheBlocks) {
  struct Case {
    std::string line;
    std::string expected;
  };
  // A cut-off call (A8300) becomes a G217 block: D material diameter, F feed, T part length, V the
  // computed cutting speed, W tool width, Z zero point. A8000 to A8003 become a G251 block from
  // part diameter (A), tube inner diameter (B) and chamfer (E). The whole line is replaced, N word
  // and comment included, and the block always ends in a line feed. A8004, A7000, a comment before
  // the A word, or no A word leaves the line unchanged.
  const Case cases[] = {
      {"N90 G22 A8300\n", "N217G217D40F0.08T12.5V188W3Z100\n"},
      {"G22A8300", "N217G217D40F0.08T12.5V188W3Z100\n"},
      {"N90 G22 A8001 (CUT)\n", "N251G251A30B20E0.5\n"},
      {"G22 A8000", "N251G251A30B20E0.5\n"},
      {"G22 A8003", "N251G251A30B20E0.5\n"},
      {"G22 A8004\n", "G22 A8004\n"},
      {"G22 A7000 C1\n", "G22 A7000 C1\n"},
      {"G22 (A1) A8300\n", "G22 (A1) A8300\n"},
      {"G22 X5\n", "G22 X5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Scan scan;
    set_cut_off_values(scan.run.parting);
    set_part_geometry_values(scan.run.parting);
    EXPECT_EQ(scan(c.line), c.expected);
    EXPECT_EQ(scan.status, ScanStatus::kHandled);
    // Every value is set, so nothing is asked.
    EXPECT_TRUE(scan.responder.asked.empty());
  }
}

TEST(CycleRuleTest, ParameterWordOnTheCycleLineMarksTheBlock) {
  Scan scan;
  set_cut_off_values(scan.run.parting);
  scan.run.parting.material_diameter = kMissing;
  // The L1 word before G22 fills the diameter first, so nothing is asked. The mark stays set
  // although the line was replaced.
  EXPECT_EQ(scan("L1/40 G22 A8300\n"), "N217G217D40F0.08T12.5V188W3Z100\n");
  EXPECT_TRUE(scan.run.flags.comment_out);
}

TEST(CycleRuleTest, AsksForMissingValuesAndUsesTheAnswers) {
  Scan scan;
  set_cut_off_values(scan.run.parting);
  scan.run.parting.material_diameter = kMissing;
  scan.run.parting.zero_point = -20.5;  // a negative zero point counts as missing
  scan.responder.add([](PartingParameters& p) {
    p.material_diameter = 50;
    p.zero_point = 0;
  });
  // With D50 the speed is 1500 × 50 × π / 1000 ≈ 235.6, which gives V236. Z0 is used as it stands,
  // because 0 counts as present.
  EXPECT_EQ(scan("G22 A8300\n"), "N217G217D50F0.08T12.5V236W3Z0\n");
  ASSERT_EQ(scan.responder.asked.size(), 1u);
  EXPECT_EQ(scan.responder.asked[0], ParameterSet::kCutOff);
  // The responder sees the values already held, not only the missing ones.
  EXPECT_EQ(scan.responder.seen[0].parting_feed, 0.08);

  // The answers stay for the rest of the file: a second call asks nothing.
  EXPECT_EQ(scan("G22 A8300\n"), "N217G217D50F0.08T12.5V236W3Z0\n");
  EXPECT_EQ(scan.responder.asked.size(), 1u);
  EXPECT_EQ(scan.stats.cycles_built, 2);
}

// An answer of -1 goes into the block as E-1. Since a value below 0 counts as missing, the next
// call asks again.
TEST(CycleRuleTest, NegativeAnswersAreUsedAndAskedAgainNextTime) {
  Scan scan;
  set_part_geometry_values(scan.run.parting);
  scan.run.parting.chamfer = kMissing;
  scan.responder.add([](PartingParameters& p) { p.chamfer = -1; });
  scan.responder.add([](PartingParameters& p) { p.chamfer = 2; });
  EXPECT_EQ(scan("G22 A8002\n"), "N251G251A30B20E-1\n");
  EXPECT_EQ(scan("G22 A8002\n"), "N251G251A30B20E2\n");
  EXPECT_EQ(scan.responder.asked,
            (std::vector{ParameterSet::kPartGeometry, ParameterSet::kPartGeometry}));
}

TEST(CycleRuleTest, AbortStopsTheLine) {
  for (auto answer : {abandon_file(), abandon_run()}) {
    Scan scan;
    scan.responder.add(answer);
    const std::string line = "G22 A8300\n";
    // On abort the line is left untouched and no cycle is counted.
    EXPECT_EQ(scan(line), line);
    EXPECT_EQ(scan.status, ScanStatus::kStopped);
    EXPECT_EQ(scan.stats.cycles_built, 0);
  }
}

TEST(CycleRuleTest, CuttingSpeedRoundsHalfUpAndMustFit32Bits) {
  struct Case {
    double speed;
    double diameter;
    std::optional<std::string> v;  // nullopt: out of range
  };
  // The expectations fit V = π × D × speed / 1000, plus 0.5, truncated toward zero. 1500 × 40
  // gives 188.496 + 0.5, so 188. -1500 × 40 gives -188.496 + 0.5 = -187.996, so -187. 1e9 × 1e6
  // gives about 3.1e12, which does not fit 32 bits, and neither does infinity.
  const Case cases[] = {
      {1500, 40, "188"},
      {200, 1, "1"},  // 0.628 rounds up
      {100, 1, "0"},  // 0.314 rounds down
      {0, 40, "0"},
      {-1500, 40, "-187"},  // a negative answer is used as entered, truncated toward zero
      {1e9, 1e6, std::nullopt},
      {-1e9, 1e6, std::nullopt},
      {std::numeric_limits<double>::infinity(), 40, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " x " << c.diameter);
    Scan scan;
    set_cut_off_values(scan.run.parting);
    scan.run.parting.parting_speed = kMissing;
    scan.responder.add([&c](PartingParameters& p) {
      p.parting_speed = c.speed;
      p.material_diameter = c.diameter;
    });
    const std::string line = scan("G22 A8300\n");
    if (c.v) {
      EXPECT_EQ(scan.status, ScanStatus::kHandled);
      EXPECT_NE(line.find("V" + *c.v + "W"), std::string::npos) << line;
    } else {
      EXPECT_EQ(scan.status, ScanStatus::kSpeedOutOfRange);
    }
  }
}

}  // namespace
}  // namespace tx8conv
