/*
 * Tests the scanner's command-word matching and line scanning. A table of cases fixes what
 * match_word returns for chosen lines and positions. An exhaustive walk over short texts holds
 * both match_word and word_at to a literal walk of kCommandWordTable. Two scan_line tests cover a
 * line with no words outside its comment and a line whose only word sits inside parentheses.
 */
#include "engine/scanner.h"

#include <gtest/gtest.h>

namespace tx8conv {
namespace {

// The table lookup done the slow, literal way: every entry in order, word then alternative.
std::optional<WordMatch> match_word_by_table(std::string_view line, std::size_t pos) {
  // The first entry whose word or alternative fits wins, so the table's order decides between
  // entries that share a prefix.
  for (const CommandWord& entry : kCommandWordTable) {
    for (std::string_view word : {entry.word, entry.alternative}) {
      // An empty alternative is skipped. Near the line's end, substr returns fewer bytes than the
      // word, so the comparison fails instead of reading past the end.
      if (word.empty() || line.substr(pos, word.size()) != word) continue;
      const std::size_t after = pos + word.size();
      // A digit right after the word rejects it. For example, "A30" does not match A, and "G10"
      // does not match G1 because '0' follows.
      if (after < line.size() && line[after] >= '0' && line[after] <= '9') continue;
      // The length is that of the text actually matched, so "G01" gives 3 where "G1" gives 2.
      return WordMatch{entry.code, static_cast<std::uint32_t>(word.size())};
    }
  }
  return std::nullopt;
}

TEST(MatchWordTest, Table) {
  struct Case {
    std::string_view line;
    std::size_t pos;
    std::optional<CommandCode> code;
    std::size_t length;
  };
  // A case with no code expects no match at all, and its length is then ignored.
  const Case cases[] = {
      {"G1X20", 0, CommandCode::kG1, 2},
      {"G1 X20", 0, CommandCode::kG1, 2},
      {"G01 X20", 0, CommandCode::kG1, 3},
      {"G10", 0, {}, 0},
      {"G17", 0, {}, 0},
      {"G09", 0, CommandCode::kG9, 3},
      {"G92", 0, CommandCode::kG92, 3},
      {"G22A8300", 0, CommandCode::kG22, 3},
      {"L10/5", 0, CommandCode::kL10, 3},
      {"L1/5", 0, CommandCode::kL1, 2},
      {"L01/5", 0, CommandCode::kL1, 3},
      {"L12", 0, CommandCode::kL12, 3},
      {"L13", 0, {}, 0},
      {"(L1 STOCK)", 1, CommandCode::kL1, 2},
      {"M40", 0, CommandCode::kM40, 3},
      {"M400", 0, {}, 0},
      {"M41 S1", 0, CommandCode::kM41, 3},
      {"G59 Z1", 0, CommandCode::kG59, 3},
      {"A-30", 0, CommandCode::kA, 1},
      {"A.5", 0, CommandCode::kA, 1},
      {"AT", 0, CommandCode::kA, 1},
      {"A", 0, CommandCode::kA, 1},
      {"A30", 0, {}, 0},
      {"g1", 0, {}, 0},
      {"G", 0, {}, 0},
      {"X1", 0, {}, 0},
      {"G1", 2, {}, 0},
      {"G71A5", 0, CommandCode::kG71, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.line << "' at " << c.pos);
    const std::optional<WordMatch> match = match_word(c.line, c.pos);
    // ASSERT stops this case on a mismatch, so *c.code below is only read when the case holds a
    // code.
    ASSERT_EQ(match.has_value(), c.code.has_value());
    if (match) {
      EXPECT_EQ(match->code, *c.code);
      EXPECT_EQ(match->length, c.length);
    }
  }
}

TEST(MatchWordTest, BothFormsAgreeWithTheTableOnEveryShortWord) {
  // Every text of up to four characters over the letters and digits that matter.
  const std::string_view alphabet = "AGLMXC0123459 (";
  std::string text;
  // The lambda takes itself as a parameter because a lambda cannot name itself to recurse.
  auto visit = [&](auto& self, std::size_t depth) -> void {
    if (!text.empty()) {
      const auto fast = match_word(text, 0);
      const auto slow = match_word_by_table(text, 0);
      // word_at reads three bytes past the letter; a line feed ends the text for it.
      const auto unbounded = word_at((text + "\n\n\n").c_str());
      for (const auto& other : {fast, unbounded}) {
        ASSERT_EQ(other.has_value(), slow.has_value()) << text;
        if (other) {
          ASSERT_EQ(other->code, slow->code) << text;
          ASSERT_EQ(other->length, slow->length) << text;
        }
      }
    }
    if (depth == 4) return;
    for (char c : alphabet) {
      text.push_back(c);
      self(self, depth + 1);
      text.pop_back();
    }
  };
  visit(visit, 0);
}

TEST(ScanLineTest, LineWithoutWordsIsUnchangedAndClearsTheAngleFlag) {
  RunState run;
  // The flag is set first, so the test shows that scan_line clears it.
  run.flags.line_has_angle = true;
  LineContext context{run};
  std::string line = "N10 X20 Z-5 F0.1 (G10 M400 A30)\n";
  const std::string original = line;
  EXPECT_EQ(scan_line(line, context), ScanStatus::kHandled);
  EXPECT_EQ(line, original);
  EXPECT_FALSE(run.flags.line_has_angle);
  EXPECT_FALSE(run.flags.comment_out);
}

TEST(ScanLineTest, WordsInsideCommentsAreRecognised) {
  RunState run;
  LineContext context{run};
  std::string line = "(L1 STOCK)\n";
  scan_line(line, context);
  EXPECT_TRUE(run.flags.comment_out);
  // Recognising the L1 word inside the comment leaves the material diameter unset.
  EXPECT_EQ(run.parting.material_diameter, kMissing);
}

}  // namespace
}  // namespace tx8conv
