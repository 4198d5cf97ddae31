/*
 * Decodes the parenthesis escapes of the prefix and suffix texts into bytes in one left-to-right
 * pass, giving up with an empty result at the first invalid use.
 */
#include "settings/escapes.h"

namespace tx8conv {

namespace {

constexpr std::size_t kMaxEscapeDigits = 3;

}  // namespace

std::string decode_escapes(std::string_view text) {
  std::string bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // Checking for a doubled character first lets "((" and "))" stand for themselves before any
    // escape is parsed.
    const bool doubled = i + 1 < text.size() && text[i + 1] == c;
    if (c == '(' && doubled) {
      bytes += '(';
      i += 2;
    } else if (c == '(') {
      const std::size_t close = text.find(')', i + 1);
      if (close == std::string_view::npos) return {};
      const std::string_view digits = text.substr(i + 1, close - i - 1);
      // The three-digit limit keeps the value from overflowing; "(0065)" is rejected even though
      // it would be 65.
      if (digits.size() > kMaxEscapeDigits) return {};
      int value = 0;
      for (const char digit : digits) {
        if (digit < '0' || digit > '9') return {};
        value = value * 10 + (digit - '0');
      }
      if (value > 255) return {};
      bytes += static_cast<char>(value);
      i = close + 1;
    } else if (c == ')') {
      if (!doubled) return {};
      bytes += ')';
      i += 2;
    } else {
      bytes += c;
      ++i;
    }
  }
  return bytes;
}

}  // namespace tx8conv
