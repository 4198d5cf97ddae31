/*
 * Tests the Windows-1252 and UTF-8 conversions. Every single byte must survive a round trip,
 * sample characters must map both ways, and malformed or unmappable UTF-8 must become '?' with the
 * first such position recorded.
 */
#include "settings/cp1252.h"

#include <string>

#include <gtest/gtest.h>

namespace tx8conv {
namespace {

// All 256 bytes, each alone, must come back unchanged with nothing flagged, including the five
// undefined bytes that map to control characters.
TEST(Cp1252Test, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const Cp1252Text back = utf8_to_cp1252(cp1252_to_utf8(byte));
    EXPECT_EQ(back.bytes, byte) << "byte " << b;
    EXPECT_EQ(back.first_unconvertible, std::string::npos) << "byte " << b;
  }
}

TEST(Cp1252Test, ConvertsCharactersBothWays) {
  struct Case {
    std::string bytes;
    std::string utf8;
  };
  // Covers plain ASCII with parentheses and backslash, Latin-1 bytes that share their number,
  // entries of the 0x80-0x9F table, and the undefined bytes, each becoming C2 followed by the byte
  // itself.
  const Case cases[] = {
      {"Ab1 ()\\", "Ab1 ()\\"},
      {"\xFC", "\xC3\xBC"},                      // ü
      {"\xDF", "\xC3\x9F"},                      // ß
      {"\xA0", "\xC2\xA0"},                      // no-break space
      {"\x80", "\xE2\x82\xAC"},                  // euro sign
      {"\x8A\x9F", "\xC5\xA0\xC5\xB8"},          // Š Ÿ
      {"\x96\x99", "\xE2\x80\x93\xE2\x84\xA2"},  // en dash, trade mark
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(cp1252_to_utf8(c.bytes), c.utf8);
    const Cp1252Text back = utf8_to_cp1252(c.utf8);
    EXPECT_EQ(back.bytes, c.bytes);
    EXPECT_EQ(back.first_unconvertible, std::string::npos);
  }
}

TEST(Cp1252Test, MarksWhatHasNoByte) {
  struct Case {
    std::string utf8;
    std::string bytes;
    std::size_t first_unconvertible;
  };
  // An unusable lead byte, or one whose next byte is out of range, is passed over one byte at a
  // time, so E0 80 80 gives three '?'. first_unconvertible counts output bytes, and a literal '?'
  // in the input is not marked, so "?\xE2\x82" reports 1.
  const Case cases[] = {
      {"a\xC2\x80z", "a?z", 1},         // U+0080 (0x80 is the euro sign)
      {"\xC4\x80", "?", 0},             // Ā
      {"x\xF0\x9F\x98\x80", "x?", 1},   // an emoji
      {"?\xE2\x82", "???", 1},          // cut short
      {"\x80", "?", 0},                 // a lone continuation byte
      {"\xC0\x80", "??", 0},            // overlong
      {"\xE0\x80\x80", "???", 0},       // overlong
      {"\xED\xA0\x80", "???", 0},       // a surrogate
      {"\xF4\x90\x80\x80", "????", 0},  // beyond U+10FFFF
      {"\xFF\xC3\xBC", "?\xFC", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Cp1252Text converted = utf8_to_cp1252(c.utf8);
    EXPECT_EQ(converted.bytes, c.bytes);
    EXPECT_EQ(converted.first_unconvertible, c.first_unconvertible);
  }
}

}  // namespace
}  // namespace tx8conv
