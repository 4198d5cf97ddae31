#include "settings/cp1252.h"

#include <array>
#include <cstdint>

namespace tx8conv {

namespace {

// The characters of bytes 0x80-0x9F; the five undefined bytes keep their own number.
constexpr std::array<char32_t, 32> kHighCharacters = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Every character of the table lies below U+10000.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The byte for character `c`, or -1 when Windows-1252 has none.
int cp1252_byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (std::size_t i = 0; i < kHighCharacters.size(); ++i)
    if (kHighCharacters[i] == c) return static_cast<int>(0x80 + i);
  return -1;
}

// Decodes the UTF-8 sequence at `pos` into `c`. Returns its length, or 0 when the bytes at
// `pos` are no well-formed sequence (overlong forms and surrogates included).
std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& c) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(pos);
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  std::size_t length;
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - pos < length) return 0;
  if (byte(pos + 1) < low || byte(pos + 1) > high) return 0;
  c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  return length;
}

}  // namespace

std::string cp1252_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char b : bytes) {
    const auto byte = static_cast<std::uint8_t>(b);
    append_utf8(byte >= 0x80 && byte < 0xA0 ? kHighCharacters[byte - 0x80] : byte, out);
  }
  return out;
}

Cp1252Text utf8_to_cp1252(std::string_view utf8) {
  Cp1252Text result;
  result.bytes.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = 0;
    const std::size_t length = decode_utf8(utf8, pos, c);
    const int byte = length == 0 ? -1 : cp1252_byte(c);
    if (byte < 0) {
      if (result.first_unconvertible == std::string::npos)
        result.first_unconvertible = result.bytes.size();
      result.bytes += '?';
    } else {
      result.bytes += static_cast<char>(byte);
    }
    pos += length == 0 ? 1 : length;
  }
  return result;
}

}  // namespace tx8conv
