/*
 * Checks the number readers and writers against tables and against the C library. read_number is
 * held to its stopping points and to its digit-by-digit rounding; the slash and letter readers,
 * rewrite_number and read_digit_run are held to their positions and results. format_g is compared
 * with snprintf's %g over chosen borders, random doubles of every magnitude and decimals as
 * programs hold them, which reaches both its short decimal form and its to_chars form.
 * RepeatedValues must give format_g's text at every place, and a German numeric locale must change
 * neither reading nor writing.
 */
#include "engine/number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/run_state.h"

namespace tx8conv {
namespace {

TEST(ReadNumberTest, Table) {
  struct Case {
    std::string_view text;
    std::size_t start;
    bool ok;
    double value;
    std::size_t end;
  };
  const Case cases[] = {
      {"12", 0, true, 12, 2},
      {"12.", 0, true, 12, 3},
      {".5", 0, true, 0.5, 2},
      {".", 0, true, 0, 1},
      {"-3", 0, true, -3, 2},
      {"A-30.5", 1, true, -30.5, 6},
      {"1e3", 0, true, 1, 1},
      {"0.08X", 0, true, 0.08, 4},
      {"-", 0, false, 99, 1},
      {"-x", 0, false, 99, 1},
      {"--5", 0, false, 99, 1},
      {"+5", 0, false, 99, 0},
      {" 40", 0, false, 99, 0},
      {"", 0, false, 99, 0},
      {"1,5", 0, true, 1, 1},
      {"40", 5, false, 99, 5},
      {"12.3456789", 0, true, 12.3456789, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text '" << c.text << "' from " << c.start);
    std::size_t pos = c.start;
    // value starts at 99 so that a failed read shows it untouched. '--5' fails at 1 because the
    // first '-' is taken and the second starts no number; '1e3' stops at 1 because exponents are
    // not read; '40' from 5 reads as the end and leaves pos at 5.
    double value = 99;
    EXPECT_EQ(read_number(c.text, pos, value), c.ok);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(pos, c.end);
  }
}

TEST(ReadNumberTest, AccumulatesDigitByDigitAsTheControlDoes) {
  // 0.1 + 0.02 + 0.003 rounded at each step differs from the correctly rounded 0.123.
  double expected = 0.0;
  // Mirrors read_number's step v = digit / scale + v with scale 10, 100 and 1000, with the same
  // operands in the same order.
  expected = 1 / 10.0 + expected;
  expected = 2 / 100.0 + expected;
  expected = 3 / 1000.0 + expected;
  std::size_t pos = 0;
  double value = 0;
  ASSERT_TRUE(read_number(".123", pos, value));
  EXPECT_EQ(value, expected);
}

// A letter of 0 selects the slash reader. 'L1 25' fails without moving, since the blank starts no
// number; 'L1/' takes the slash and ends at 3. The letter search skips no comment, so 'G22 (A1)
// A8300' gives 1, and it is case-sensitive, so 'z100' runs to the end at 8.
TEST(ReadValueTest, AfterSlashAndAfterLetter) {
  struct Case {
    std::string_view text;
    std::size_t start;
    char letter;  // 0: read after slash
    double value;
    std::size_t end;
  };
  const Case cases[] = {
      {"L1/25", 2, 0, 25, 5},
      {"L1 25", 2, 0, kMissing, 2},
      {"L1/", 2, 0, kMissing, 3},
      {"L130", 2, 0, 30, 4},
      {"G22 B5 A8300", 3, 'A', 8300, 12},
      {"G22 B5", 3, 'A', kMissing, 6},
      {"G22 (A1) A8300", 3, 'A', 1, 7},
      {"G22 AX A8300", 3, 'A', kMissing, 5},
      {"G59 Z-20.5", 3, 'Z', -20.5, 10},
      {"G59 z100", 3, 'Z', kMissing, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text '" << c.text << "'");
    std::size_t pos = c.start;
    const double value = c.letter ? read_value_after_letter(c.text, pos, c.letter)
                                  : read_value_after_slash(c.text, pos);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(pos, c.end);
  }
}

TEST(RewriteNumberTest, ReplacesTheNumberAndMovesTheRest) {
  struct Case {
    std::string line;
    std::size_t pos;
    double value;
    std::string expected;
  };
  const Case cases[] = {
      {"A10 C5\n", 1, 10 - 180, "A-170 C5\n"},
      {"A190", 1, 190 - 180, "A10"},
      {"A30.1234567", 1, 30.1234567 - 180, "A-149.877"},
      {"A-5.000X", 1, 7, "A7X"},
      {"AX", 1, 7, "AX"},
      {"A", 1, 7, "A"},
  };
  // Each case is copied because rewrite_number edits the line. 30.1234567 - 180 is -149.8765433,
  // which six significant digits make '-149.877'; a line with no number at pos, such as 'AX',
  // comes back unchanged with its own length.
  for (Case c : cases) {
    SCOPED_TRACE(c.line);
    const std::size_t length = rewrite_number(c.line, c.pos, c.value);
    EXPECT_EQ(c.line, c.expected);
    EXPECT_EQ(length, c.expected.size());
  }
}

TEST(ReadDigitRunTest, SkipsBlanksBeforeDigitsOnly) {
  struct Case {
    std::string_view text;
    std::size_t consumed;
    std::string_view digits;
  };
  const Case cases[] = {
      {" 12X", 3, "12"}, {"X12", 0, ""},  {"15", 2, "15"}, {"  ", 0, ""},
      {"", 0, ""},       {"7 8", 1, "7"}, {"\t5", 0, ""},  {"1234567890123", 13, "1234567890123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text '" << c.text << "'");
    // digits starts stale so that the cases returning 0 show it cleared. Only blanks are skipped:
    // a tab before '5' gives 0, and '7 8' stops at the blank.
    std::string_view digits = "stale";
    EXPECT_EQ(read_digit_run(c.text, 0, digits), c.consumed);
    EXPECT_EQ(digits, c.digits);
  }
}

TEST(FormatGTest, FollowsPrintfG) {
  struct Case {
    double value;
    std::string_view text;
  };
  const Case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {40, "40"},
      {0.08, "0.08"},
      {12.5, "12.5"},
      {-150, "-150"},
      {12.3456789, "12.3457"},
      {1000000, "1e+06"},
      {999999, "999999"},
      {9999995, "1e+07"},
      {123456789, "1.23457e+08"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {2.5e-7, "2.5e-07"},
      {0.5, "0.5"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {0.0000995, "9.95e-05"},
      {0.00009999995, "0.0001"},
      {-0.0001, "-0.0001"},
      {0.000123456, "0.000123456"},
      {0.0001234565, "0.000123457"},
      {999999.5, "1e+06"},
      {999999.49, "999999"},
      {-999999.5, "-1e+06"},
      {0.5e-5, "5e-06"},
      {1e-5, "1e-05"},
      {99999.95, "99999.9"},  // held just below the half
      {9.999995, "10"},
      {0.1 + 0.2, "0.3"},
      {-179.5, "-179.5"},
      {std::nextafter(0.5, 0.0), "0.5"},
      {std::nextafter(2.5, 0.0), "2.5"},
      {-std::numeric_limits<double>::max(), "-1.79769e+308"},
      {-std::numeric_limits<double>::denorm_min(), "-4.94066e-324"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value);
    EXPECT_EQ(format_g(c.value), c.text);
    // Every nonzero finite value is also checked against snprintf's %g; zero is left out because
    // format_g writes a negative zero as '0'.
    if (c.value != 0 && std::isfinite(c.value)) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%g", c.value);
      EXPECT_EQ(format_g(c.value), buffer) << "differs from the C library's %g";
    }
  }
}

// Each of the 20000 rounds adds an integer below 1e8 divided by 1 to 1e6, a negative decimal
// shifted by -180, and a random bit pattern read as a double. The seed is fixed so that a failure
// comes back the same, and hexfloat prints its exact bits.
TEST(FormatGTest, AgreesWithPrintfOnManyValues) {
  // Decimals as programs write them, with up to six decimals and near the borders of the
  // fixed range and of six digits, and doubles of every magnitude.
  std::mt19937_64 random(3);
  std::vector<double> values = {1e-4,     9.99999e-5, 0.000100001, 999999.4,  999999.5,
                                999999.6, 123456.5,   0.1 + 0.2,   1.0 / 3.0, 2.0 / 3.0 * 1e5};
  for (int i = 0; i < 20000; ++i) {
    const double scale = std::pow(10.0, static_cast<int>(random() % 7));
    values.push_back(static_cast<double>(random() % 100000000) / scale);
    values.push_back(-static_cast<double>(random() % 10000) / scale - 180.0);
    double any;
    const std::uint64_t bits = random();
    std::memcpy(&any, &bits, sizeof any);
    // Bit patterns that are NaN or infinite are dropped.
    if (std::isfinite(any)) values.push_back(any);
  }
  for (const double value : values) {
    if (value == 0) continue;
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    ASSERT_EQ(format_g(value), buffer) << "value " << std::hexfloat << value;
  }
}

TEST(FormatGTest, AgreesWithPrintfOnDecimalsAsProgramsHoldThem) {
  // Decimals of 1 to 7 significant digits at every scale from 1e-9 to 1e9, of either sign,
  // as the division gives them and as read_number gives them (which can differ in the last
  // bit), 180 less (the angle turn), and their neighbours one bit up and down: the values
  // the short decimal form must either write exactly or leave to the general one.
  std::mt19937_64 random(11);
  std::vector<double> values;
  for (int i = 0; i < 40000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 7);
    const int exponent = static_cast<int>(random() % 19) - 9;
    long mantissa = static_cast<long>(random() % static_cast<std::uint64_t>(std::pow(10, digits)));
    if (random() % 2) mantissa = -mantissa;
    const double divided =
        exponent < 0 ? mantissa / std::pow(10.0, -exponent) : mantissa * std::pow(10.0, exponent);
    char text[64];
    // Printing with exactly -exponent decimals gives the decimal as a program would write it, and
    // read_number turns that text into the value the reader gets.
    std::snprintf(text, sizeof text, "%.*f", exponent < 0 ? -exponent : 0, divided);
    std::size_t pos = 0;
    double read = 0;
    ASSERT_TRUE(read_number(text, pos, read)) << text;
    for (const double value : {divided, read, read - 180.0}) {
      values.push_back(value);
      values.push_back(std::nextafter(value, 1e300));
      values.push_back(std::nextafter(value, -1e300));
    }
  }
  // The roundings at each scale: just below, at and above a half and the six-digit border.
  for (const double scale : {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6}) {
    for (const double scaled : {0.5, 1.5, 2.5, 999999.5, 999998.5, 123456.5, 99999.95}) {
      const double value = scaled / scale;
      values.push_back(value);
      values.push_back(std::nextafter(value, 0.0));
      values.push_back(std::nextafter(value, 1e300));
    }
  }
  for (const double value : values) {
    if (value == 0) continue;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    ASSERT_EQ(format_g(value), buffer) << "value " << std::hexfloat << value;
  }
}

TEST(RepeatedValuesTest, WritesWhatWriteGWritesAtEveryPlace) {
  // Values that repeat at a place, change, come back, differ only in the sign of zero or in
  // the last bit, and the same value at other places.
  const std::vector<std::pair<std::size_t, double>> writes = {
      {0, 20.5}, {0, 20.5},  {1, 20.5}, {0, 3.25},      {0, 20.5},
      {2, 0.0},  {2, -0.0},  {2, 0.0},  {3, 1e-5},      {3, std::nextafter(1e-5, 1.0)},
      {8, -180}, {8, 1e300}, {8, -180}, {4, 0.1 + 0.2}, {4, 0.3},
  };
  RepeatedValues repeated;
  for (const auto& [place, value] : writes) {
    SCOPED_TRACE(testing::Message() << "place " << place << ", value " << value);
    char buffer[kFormatGBufferSize];
    // Every place starts as a written 0 with bits 0, so the first 0.0 at place 2 copies '0'
    // unchanged, while -0.0 has other bits and is written anew; 0.1 + 0.2 and 0.3 differ in bits,
    // yet both give '0.3'.
    const std::size_t length = repeated.write(place, value, buffer);
    EXPECT_EQ(std::string(buffer, length), format_g(value));
  }
}

TEST(FormatGTest, RoundsExactTiesToEven) {
  // 0.5, 2.5 and 1234565 are exact in binary: the sixth digit rounds to even.
  EXPECT_EQ(format_g(1234565), "1.23456e+06");
  EXPECT_EQ(format_g(1234575), "1.23458e+06");
  EXPECT_EQ(format_g(100000.5), "100000");
  EXPECT_EQ(format_g(100001.5), "100002");
}

TEST(NumberLocaleTest, GermanNumericLocaleChangesNothing) {
  const char* german = nullptr;
  // The first of these names that the system accepts is used; the test is skipped when none is.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "de_DE@euro"}) {
    if (std::setlocale(LC_NUMERIC, name)) {
      german = name;
      break;
    }
  }
  if (!german) GTEST_SKIP() << "no German locale on this machine";
  std::size_t pos = 0;
  double value = 0;
  EXPECT_TRUE(read_number("0.08", pos, value));
  EXPECT_EQ(value, 0.08);
  EXPECT_EQ(format_g(0.08), "0.08");
  // 1234567 lies past the short decimal range, so this checks that the to_chars path ignores the
  // locale too.
  EXPECT_EQ(format_g(1234567), "1.23457e+06");
  // This runs even after a failed EXPECT, so the locale returns to C for the tests that follow.
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace tx8conv
