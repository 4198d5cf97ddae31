/*
 * Tests read_entry on a table of texts, each starting from 7, so an unchanged 7 shows that no
 * number was read at all.
 */
#include "frontend/missing_parameter_fields.h"

#include <gtest/gtest.h>

namespace tx8conv {
namespace {

TEST(ReadEntryTest, AcceptsOnlyOneWholeNumberButKeepsWhatWasRead) {
  struct Case {
    std::string_view text;
    bool valid;
    double value;  // afterwards, starting from 7
  };
  // "1,5" and "1e3" leave 1: the reader stops at the comma or the 'e' and sets the value, and the
  // leftover text makes the entry invalid.
  const Case cases[] = {
      {"40", true, 40},  {"0.08", true, 0.08}, {"12.", true, 12},  {".5", true, 0.5},
      {".", true, 0},    {"-3", true, -3},     {"0", true, 0},     {"", false, 7},
      {"+5", false, 7},  {" 40", false, 7},    {"40 ", false, 40}, {"1,5", false, 1},
      {"1e3", false, 1}, {"1e+06", false, 1},  {"-", false, 7},    {"--5", false, 7},
      {"4 0", false, 4}, {"x", false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double value = 7;
    EXPECT_EQ(read_entry(c.text, value), c.valid);
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace
}  // namespace tx8conv
