// The page's text: program bytes shown exactly and escaped, changed characters marked.
#include "record/html_record.h"

#include <gtest/gtest.h>

#include <string>

namespace tx8conv {
namespace {

// The cases cover the five HTML characters, bytes above 0x7F converted to UTF-8, a zero byte (the
// string is built with an explicit length of three because a literal would end at the zero), C0
// and DEL shown as control pictures, a C1 byte shown as hex, and a tab left as it is.
TEST(HtmlRecordTest, ProgramTextIsEscapedAndShownExactly) {
  const struct {
    std::string bytes;
    std::string html;
  } cases[] = {
      {"G1 X<20 & Y>3 \"a\" 'b'", "G1 X&lt;20 &amp; Y&gt;3 &quot;a&quot; &#39;b&#39;"},
      {"\xC4nderung \x80 \xFF", "\xC3\x84nderung \xE2\x82\xAC \xC3\xBF"},  // Windows-1252
      {std::string("A\0B", 3), "A<span class=\"control\" title=\"Byte 00\">\xE2\x90\x80</span>B"},
      {"\x1b\x7f",
       "<span class=\"control\" title=\"Byte 1B\">\xE2\x90\x9B</span>"
       "<span class=\"control\" title=\"Byte 7F\">\xE2\x90\xA1</span>"},
      {"\x81", "<span class=\"control\" title=\"Byte 81\">&lt;81&gt;</span>"},
      {"tab\there", "tab\there"},
  };
  for (const auto& c : cases) {
    std::string html;
    append_program_text(html, c.bytes);
    EXPECT_EQ(html, c.html);
  }
}

// The cases cover one replaced byte, brackets added at both ends, a removed word that leaves a
// double space, escaping combined with marking, and identical text that gets no tags.
TEST(HtmlRecordTest, ChangedCharactersAreMarked) {
  const struct {
    std::string_view before, after, before_html, after_html;
  } cases[] = {
      {"N1 G1 C1", "N1 G1 D1", "N1 G1 <del>C</del>1", "N1 G1 <ins>D</ins>1"},
      {"L1/40", "(L1/40)", "L1/40", "<ins>(</ins>L1/40<ins>)</ins>"},
      {"N2 M40 S8", "N2  S8", "N2 <del>M40</del> S8", "N2  S8"},
      {"A<1", "A<2", "A&lt;<del>1</del>", "A&lt;<ins>2</ins>"},
      {"same", "same", "same", "same"},
  };
  for (const auto& c : cases) {
    std::string before, after;
    append_marked_pair(before, after, c.before, c.after);
    EXPECT_EQ(before, c.before_html) << c.before;
    EXPECT_EQ(after, c.after_html) << c.after;
  }
  // Long pieces are marked between their common start and end.
  const std::string head(400, 'x'), tail(400, 'y');
  std::string before, after;
  // Each piece is over 800 bytes, above the 600-byte limit, so the start-and-end comparison is
  // used and only the middle is marked.
  append_marked_pair(before, after, head + "C" + tail, head + "DD" + tail);
  EXPECT_EQ(before, head + "<del>C</del>" + tail);
  EXPECT_EQ(after, head + "<ins>DD</ins>" + tail);
}

}  // namespace
}  // namespace tx8conv
