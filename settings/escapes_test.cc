/*
 * Checks decode_escapes against a table of texts: up to three decimal digits in parentheses, from
 * 0 to 255, become that byte, "()" becomes a zero byte, and a doubled parenthesis becomes one. Any
 * malformed part empties the whole result.
 */
#include "settings/escapes.h"

#include <string>

#include <gtest/gtest.h>

namespace tx8conv {
namespace {

TEST(DecodeEscapesTest, DecodesOrRejectsTheWholeText) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string bytes;  // empty: nothing is written
  };
  const Case cases[] = {
      {"", ""},
      {"%", "%"},
      {"(37)(10)", "%\n"},
      {"N1 ((X))", "N1 (X)"},
      {"()", "\0"s},
      {"(000)", "\0"s},
      {"(0)(0)", "\0\0"s},
      {"(255)", "\xFF"},
      {"(010)", "\n"},
      {"A(65)B", "AAB"},
      {"((((", "(("},
      {"))))", "))"},
      {"(40)(41)", "()"},
      {"\xE4(228)", "\xE4\xE4"},
      {"(256)", ""},
      {"(0010)", ""},
      {"(1a)", ""},
      {"( 1)", ""},
      {"(1 )", ""},
      {"(-1)", ""},
      {"(+1)", ""},
      {"(12", ""},
      {"(", ""},
      {")", ""},
      {"A)", ""},
      {"(((", ""},
      {")))", ""},
      {"(1(2)", ""},
      {"(12(3)", ""},
      {"(\xB2)", ""},  // a superscript two is no digit
      {"%(10)(", ""},  // what came before does not survive an invalid end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    // An empty expected result stands for both an empty input and a rejected one, so the two
    // cannot be told apart here.
    EXPECT_EQ(decode_escapes(c.text), c.bytes);
  }
}

}  // namespace
}  // namespace tx8conv
