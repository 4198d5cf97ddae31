/*
 * Checks find_first_byte against a plain loop over single bytes, on random texts up to 39 bytes
 * long from every start position, and on a text whose wanted bytes lie past the first sixteen
 * bytes.
 */
#include "engine/byte_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tx8conv {
namespace {

std::size_t naive_find(std::string_view text, std::size_t pos) {
  for (; pos < text.size(); ++pos)
    if (text[pos] == 'A' || text[pos] == 'G' || text[pos] == '(') return pos;
  return std::string_view::npos;
}

TEST(FindFirstByteTest, AgreesWithALoopOverSingleBytes) {
  // Neighbours of the wanted bytes ('@' = 'A' - 1, 'B', 'F', 'H', ')') and high bytes are
  // the ones that could confuse a word-wide test.
  const std::string alphabet = "AG(@BFH)\x01\x80\xc1\xff 0N";
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    // Starts at and past the end must give npos too.
    for (std::size_t pos = 0; pos <= text.size() + 1; ++pos) {
      ASSERT_EQ((find_first_byte<'A', 'G', '('>(text, pos)), naive_find(text, pos))
          << "text '" << text << "' from " << pos;
    }
  }
}

TEST(FindFirstByteTest, FindsAcrossWordBoundaries) {
  // The text is 28 bytes long, so 'G' at 17 and 'A' at 27 are both found in the search's last
  // sixteen or eight bytes, with the bytes before the start cut off.
  const std::string text = std::string(17, 'x') + "G" + std::string(9, 'x') + "A";
  EXPECT_EQ((find_first_byte<'A', 'G', '('>(text, 0)), 17u);
  EXPECT_EQ((find_first_byte<'A', 'G', '('>(text, 18)), 27u);
  EXPECT_EQ((find_first_byte<'A', 'G', '('>(text, 28)), std::string_view::npos);
}

}  // namespace
}  // namespace tx8conv
