#include "base/utf8.h"

namespace tx8conv {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t next_character(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;  // the smallest value that needs this length: shorter forms are malformed
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  }
  if (length == 0 || at + length > text.size()) {
    ++at;
    return kStrayByteBase + lead;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!is_continuation(byte)) {
      ++at;
      return kStrayByteBase + lead;
    }
    value = value << 6 | (byte & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++at;
    return kStrayByteBase + lead;
  }
  at += length;
  return value;
}

char32_t upper_case(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  // Latin-1: à to þ, but for the division sign; ÿ's capital is in Latin Extended-A.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  // Latin Extended-A pairs a capital with its small letter; the pairs begin on an even code
  // point except in the two runs from Ĺ and from Ź. ı, ĸ, ŉ and ſ have no pair here.
  const bool odd_capitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  const bool even_capitals = (c >= 0x100 && c <= 0x137 && c != 0x131) || (c >= 0x14A && c <= 0x177);
  if (odd_capitals && c % 2 == 0) return c - 1;
  if (even_capitals && c % 2 == 1) return c - 1;
  return c;
}

std::string well_formed_utf8(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    if (next_character(text, at) >= kStrayByteBase)
      result += "\xEF\xBF\xBD";
    else
      result.append(text.substr(start, at - start));
  }
  return result;
}

std::u32string name_key(std::string_view name) {
  std::u32string key;
  for (std::size_t at = 0; at < name.size();) key += upper_case(next_character(name, at));
  return key;
}

}  // namespace tx8conv
