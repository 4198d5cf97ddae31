// The two forms of a line under the rules' edits: a copy and the line's own bytes must read
// the same text after every edit.
#include "engine/line_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/rules.h"

namespace tx8conv {
namespace {

// A line's bytes as the chunk holds them: its line end and the readable padding after it.
struct ChunkLine {
  // The padding is 'Z', which matches none of the characters readings searches for, so a search
  // running past the text finds nothing there.
  explicit ChunkLine(std::string_view text)
      : storage(std::string(text) + "\r\n" + std::string(kSearchPadding, 'Z')) {}
  // Covers the text only; its line end and padding lie in memory right behind the bytes the
  // in-place form is given.
  std::span<char> bytes(std::size_t size) { return {storage.data(), size}; }
  std::string storage;
};

// Everything a rule can read of `line`, position by position.
std::string readings(LineText& line) {
  // Positions run to size + 1, so reads at the end and one past it must agree between the forms
  // too.
  std::string out = std::to_string(line.size()) + "|";
  for (std::size_t pos = 0; pos <= line.size() + 1; ++pos) {
    out += line[pos] == '\0' ? '0' : line[pos];
    out += std::to_string(line.find<'A', 'C', '('>(pos)) + ",";
    if (pos < line.size()) {  // where a word can begin
      std::array<char, 4> four;
      line.four_bytes_at(pos, four);
      // What follows the text reads as a line's end, whichever byte it is.
      for (std::size_t i = 0; i < 4; ++i) out += pos + i < line.size() ? four[i] : '$';
    }
    out += skip_comment(line, pos) == line.size() ? "E;"
                                                  : std::to_string(skip_comment(line, pos)) + ";";
  }
  return out;
}

// Each case runs its edits on a copied line and on an in-place one, comparing their readings at
// the start and after every edit.
TEST(LineTextTest, BothFormsReadTheSameAfterEveryEdit) {
  using Edit = std::function<void(LineText&)>;
  const auto turn = [](std::size_t pos, char to) {
    return Edit([=](LineText& l) { l.turn(pos, to); });
  };
  const auto replace = [](std::size_t pos, std::size_t count, std::string text) {
    return Edit([=](LineText& l) { l.replace(pos, count, text); });
  };
  const auto view = Edit([](LineText& l) { l.view(); });
  struct Case {
    const char* name;
    std::string text;
    std::vector<Edit> edits;
    // Replacing a stretch by the same bytes counts as no change, and so do two replacements that
    // give back the first text.
    bool changed;
  };
  // In 'a longer number', '-150' for '30' grows 'G1 A30 C2' from 9 to 11 bytes, moving the C from
  // 7 to 9; 200 nines for one byte move the C of 'G71 A5 C' from 7 to 206.
  const Case cases[] = {
      {"untouched", "G1 X20 C1 (A)", {}, false},
      {"a turned letter", "G1 X20 C1", {turn(7, 'D')}, true},
      {"a stretch replaced by the same bytes", "G1 A30", {replace(4, 2, "30")}, false},
      {"a longer number", "G1 A30 C2", {replace(4, 2, "-150"), turn(9, 'D')}, true},
      {"a shorter number after a turn",
       "C1 A180 C2",
       {turn(0, 'D'), replace(4, 3, "0"), turn(6, 'D')},
       true},
      {"a word removed", "N40 M40 S800", {replace(4, 3, "")}, true},
      {"a replacement read inside", "G71 A5 A6", {replace(5, 1, "A(7)"), turn(6, 'B')}, true},
      {"two stretches", "G71 A5 A6", {replace(5, 1, "12"), replace(8, 1, "34")}, true},
      {"two stretches that restore the line",
       "G71 A5 A6",
       {replace(5, 1, ""), replace(5, 0, "5")},
       false},
      {"a replacement longer than the room",
       "G71 A5 C",
       {replace(5, 1, std::string(200, '9')), turn(206, 'D')},
       true},
      {"a whole line replaced", "G22 A8300", {replace(0, 9, "N217G217D40")}, true},
      {"the whole text read after a replacement", "G1 A30 A1", {replace(4, 2, "-150"), view}, true},
      {"a line feed of its own",
       "G22 A8300",
       {Edit([](LineText& l) { l.end_with_line_feed(); })},
       true},
  };
  // Fresh buffers, room and chunk for each case keep one case's edits from reaching the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string copy_a, copy_b;
    ReplacementRoom room;
    ChunkLine chunk(c.text);
    LineText copied = LineText::copied(c.text, false, copy_a);
    LineText in_place = LineText::in_place(chunk.bytes(c.text.size()), false, copy_b, room);
    EXPECT_EQ(readings(copied), readings(in_place));
    for (const Edit& edit : c.edits) {
      edit(copied);
      edit(in_place);
      EXPECT_EQ(readings(copied), readings(in_place));
    }
    EXPECT_EQ(std::string(copied.view()), std::string(in_place.view()));
    EXPECT_EQ(copied.changed(), c.changed);
    EXPECT_EQ(in_place.changed(), c.changed);
  }
}

// One replacement stays a single recorded edit over untouched chunk bytes; a second one gives up
// the in-place form, and the view shows both.
TEST(LineTextTest, OneStretchStaysInPlaceAndMoreMakeACopy) {
  ChunkLine chunk("G71 A5 A6");
  std::string copy;
  ReplacementRoom room;
  LineText line = LineText::in_place(chunk.bytes(9), true, copy, room);
  line.replace(5, 1, "123");
  ASSERT_TRUE(line.in_place());
  EXPECT_EQ(line.edit().begin, 5u);
  EXPECT_EQ(line.edit().end, 6u);
  EXPECT_EQ(line.edit().replacement, "123");
  EXPECT_EQ(chunk.storage.substr(0, 9), "G71 A5 A6");  // the replaced stretch is kept beside
  // Position 10 counts in the edited text 'G71 A123 A6', where the last 6 has moved from 8 to 10.
  line.replace(10, 1, "4");
  EXPECT_FALSE(line.in_place());
  EXPECT_EQ(line.view(), "G71 A123 A4");
}

// Away from '(' skip_comment returns the position itself; at '(' it returns the position after the
// ')', or the size when nothing closes it; in '()()' only the first comment is skipped.
TEST(SkipCommentTest, Table) {
  struct Case {
    std::string_view line;
    std::size_t pos;
    std::size_t result;
  };
  const Case cases[] = {
      {"X(C1)C", 0, 0}, {"X(C1)C", 1, 5}, {"(open", 0, 5}, {"()()", 0, 2}, {"(", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string copy;
    const LineText line = LineText::copied(c.line, true, copy);
    EXPECT_EQ(skip_comment(line, c.pos), c.result);
  }
}

}  // namespace
}  // namespace tx8conv
