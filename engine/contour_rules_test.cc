// The contour rewrites, seen through scan_line as the file conversion uses it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scanner.h"

namespace tx8conv {
namespace {

// Scans consecutive lines the way the file conversion does, with its angle reset.
std::vector<std::string> scan_lines(std::vector<std::string> lines, bool remove_m40_m41 = true) {
  // One RunState serves every line, so an angle-only block can arm the turn in the flags and the
  // next line's A word can use it.
  RunState run;
  LineContext context{run, remove_m40_m41};
  for (std::string& line : lines) {
    EXPECT_EQ(scan_line(line, context), ScanStatus::kHandled);
    // This mirrors the file conversion's reset: a line whose scan saw no A word disarms the turn.
    // That is why "N25 G4" between two angle lines leaves the second A30 unchanged.
    if (!run.flags.line_has_angle) run.flags.angle_pending = false;
  }
  return lines;
}

TEST(ContourRulesTest, Table) {
  struct Case {
    const char* name;
    std::vector<std::string> input;
    std::vector<std::string> expected;
    // Only the case that keeps M40 turns it off; all others run with the words removed.
    bool remove_m40_m41 = true;
  };
  // Worked turn: "N20 G1 A30" names no X, Z, U or W, so it arms the turn. The next A30 then
  // becomes 30 - 180 = -150. Likewise 30.1234567 - 180 = -149.8765433, which is written with six
  // significant digits as -149.877.
  const Case cases[] = {
      {"C becomes D", {"N10 G1 X20 C1"}, {"N10 G1 X20 D1"}},
      {"G01 and G09 too", {"G01 C1 C2", "G09C3"}, {"G01 D1 D2", "G09D3"}},
      {"comment skipped", {"N10 G1 X20 (C1)"}, {"N10 G1 X20 (C1)"}},
      {"second comment walked through", {"G1 (A)(C)C"}, {"G1 (A)(D)D"}},
      {"G10 is no linear move", {"N10 G10 C1"}, {"N10 G10 C1"}},
      {"angle turned after an angle-only block",
       {"N20 G1 A30", "N30 G1 X40 A30"},
       {"N20 G1 A30", "N30 G1 X40 A-150"}},
      {"a block in between disarms",
       {"N20 G1 A30", "N25 G4", "N30 G1 X40 A30"},
       {"N20 G1 A30", "N25 G4", "N30 G1 X40 A30"}},
      {"a used turn is armed again by the next angle-only block",
       {"N20 G1 A30", "N30 G1 A30", "N40 G1 A30", "N50 G1 A30"},
       {"N20 G1 A30", "N30 G1 A-150", "N40 G1 A30", "N50 G1 A-150"}},
      {"a coordinate anywhere keeps the turn unarmed",
       {"N20 G1 A30 (x)", "N30 G1 A30"},
       {"N20 G1 A30 (x)", "N30 G1 A30"}},
      {"C right after the angle value is passed over", {"G1A30C5"}, {"G1A30C5"}},
      {"C after a blank becomes D", {"G1A30 C5"}, {"G1A30 D5"}},
      {"six significant digits", {"G1 A30", "G1 A30.1234567"}, {"G1 A30", "G1 A-149.877"}},
      {"A in a comment is a bare A word", {"(DATUM) C5"}, {"(DATUM) D5"}},
      {"signed bare A word", {"N50 X10 A-45 C2"}, {"N50 X10 A-45 D2"}},
      {"words after a linear move are not seen", {"N10 G1 X20 M41"}, {"N10 G1 X20 M41"}},
      {"P becomes S after G92", {"N5 G92 P2500"}, {"N5 G92 S2500"}},
      {"P in a comment stays", {"G92 (P1) P2"}, {"G92 (P1) S2"}},
      {"M40 removed", {"N40 M40 S800"}, {"N40  S800"}},
      {"M41 removed twice", {"M41M41 S1"}, {" S1"}},
      {"M40 kept with the switch off", {"N40 M40 S800"}, {"N40 M40 S800"}, false},
      {"M400 never touched", {"N40 M400"}, {"N40 M400"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole vectors are compared, so a wrong line anywhere in a case fails it.
    EXPECT_EQ(scan_lines(c.input, c.remove_m40_m41), c.expected);
  }
}

TEST(ContourRulesTest, OnlyTheCoordinateLettersKeepTheTurnUnarmed) {
  // Each letter stands in a comment of a short block and at the end of a long one, where
  // the search looks at it many bytes at a time.
  const std::string coordinates = "XxZzUuWw";
  // Besides the coordinate letters in both cases, the list holds other letters and '@', '[', '`'
  // and '{', which sit next to the letter ranges in ASCII. A search that took any of them as a
  // coordinate would wrongly leave the turn unarmed.
  for (const char letter : std::string("XxZzUuWwYyVvSsBbEe@[`{")) {
    const bool coordinate = coordinates.find(letter) != std::string::npos;
    for (const std::string& block : {std::string("G1 A30 (") + letter + ")",
                                     std::string("N20 G1 A30 (ANGLE ONLY BLOCK)") + letter}) {
      SCOPED_TRACE(block);
      const std::vector<std::string> lines = scan_lines({block, "N30 G1 A30"});
      // An unarmed turn leaves A30 as read; an armed one gives 30 - 180 = -150.
      EXPECT_EQ(lines[1], coordinate ? "N30 G1 A30" : "N30 G1 A-150");
    }
  }
}

TEST(ContourRulesTest, WordsAfterALinearMoveCaptureNothing) {
  RunState run;
  LineContext context{run};
  // The linear move rule's walk runs to the line's end, so L1 is never scanned as a word. Neither
  // the diameter nor the comment flag is set.
  std::string line = "N10 G1 X20 L1/5";
  scan_line(line, context);
  EXPECT_EQ(run.parting.material_diameter, kMissing);
  EXPECT_FALSE(run.flags.comment_out);
}

}  // namespace
}  // namespace tx8conv
