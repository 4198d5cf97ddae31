#include "record/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <random>
#include <string>
#include <vector>

#include "record/json_writer_check.h"

namespace tx8conv {
namespace {

using json_writer_check::reads_back;
using json_writer_check::real_written;
using json_writer_check::written;
using json_writer_check::written_by_rapidjson;

std::vector<std::string> sample_texts() {
  std::vector<std::string> texts = {"", "line", "N10 G1 X50.2 D1.3", "Ä ü ß €",
                                    std::string(64, 'f')};
  // Every byte at every place of texts that the writer looks at in words of eight bytes,
  // halves of four or single bytes; and every pair of bytes side by side, where what one
  // byte borrows from the next could hide or fake a byte to escape.
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t size = 1; size <= 17; ++size)
      for (std::size_t at = 0; at < size; ++at) {
        std::string text(size, 'a');
        text[at] = static_cast<char>(byte);
        texts.push_back(text);
      }
    for (int next = 0; next < 256; ++next) {
      std::string text = "abcdefghij";
      text[3] = static_cast<char>(byte);
      text[4] = static_cast<char>(next);
      texts.push_back(text);
    }
  }
  return texts;
}

// Copying a string whole gives exactly what RapidJSON's own escaping gives, for every byte.
TEST(JsonWriterTest, WritesWhatRapidJsonWrites) {
  for (const std::string& text : sample_texts()) {
    const std::string expected = written_by_rapidjson(text);
    ASSERT_EQ(written<JsonWriter>(text, [](auto& writer, auto t) { writer.Text(t); }), expected)
        << testing::PrintToString(text);
    if (!needs_json_escape(text)) {
      ASSERT_EQ(written<JsonWriter>(text, [](auto& writer, auto t) { writer.Plain(t); }), expected)
          << testing::PrintToString(text);
    }
  }
}

// The number RapidJSON's Double() writes for `value`.
std::string double_written(double value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.Double(value);
  return {buffer.GetString(), buffer.GetSize()};
}

// A number reads back as exactly the value written, bit for bit.
void expect_reads_back(double value, const std::string& text) {
  EXPECT_TRUE(reads_back(text, value)) << text << " for " << std::setprecision(17) << value;
}

// Values of at most three decimals are written straight, as RapidJSON writes them; the rest
// as RapidJSON writes them too. Either way each reads back exactly.
TEST(JsonWriterTest, WritesNumbersThatReadBackExactly) {
  const struct {
    double value;
    std::string_view text;  // empty: written by Double()
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, ""},
      {171.0, "171.0"},
      {58.4, "58.4"},
      {0.08, "0.08"},
      {-3.5, "-3.5"},
      {0.001, "0.001"},
      {1234.567, "1234.567"},
      {1e14 + 0.5, "100000000000000.5"},
      {999999999999999.0, "999999999999999.0"},
      {1e15, ""},
      {0.1 + 0.2, ""},
      {0.0001, ""},
      {1.0 / 3, ""},
      {-9.007199254740993e15, ""},
      {5e-324, ""},
      {1.7976931348623157e308, ""},
  };
  for (const auto& [value, text] : cases) {
    char straight[kMostShortDecimal];
    const std::size_t size = write_short_decimal(value, straight);
    EXPECT_EQ(std::string_view(straight, size), text) << std::setprecision(17) << value;
    EXPECT_EQ(real_written(value), double_written(value)) << std::setprecision(17) << value;
    expect_reads_back(value, real_written(value));
  }
  // Values of up to three decimals as programs hold them, and numbers of every kind.
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    const auto digits = static_cast<std::int64_t>(random() % 2000000000000) - 1000000000000;
    const double decimal = static_cast<double>(digits) / std::pow(10.0, i % 5);
    ASSERT_EQ(real_written(decimal), double_written(decimal)) << std::setprecision(17) << decimal;
    expect_reads_back(decimal, real_written(decimal));
    double any;
    const std::uint64_t bits = random();
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any)) expect_reads_back(any, real_written(any));
  }
}

TEST(JsonWriterTest, TellsWhatNeedsEscaping) {
  EXPECT_FALSE(needs_json_escape(""));
  EXPECT_FALSE(needs_json_escape("N10 G1 X50.2 D1.3 (Ä)"));
  for (const char c : {'"', '\\', '\0', '\n', '\x1f'})
    EXPECT_TRUE(needs_json_escape(std::string("N10 G1") + c)) << int(c);
}

}  // namespace
}  // namespace tx8conv
