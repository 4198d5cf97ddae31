#include "engine/number.h"

#include <charconv>
#include <cmath>

#include "engine/run_state.h"

namespace tx8conv {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char char_at(std::string_view text, std::size_t pos) {
  return pos < text.size() ? text[pos] : '\0';
}

// Writes `value` into `text` when it is a decimal of at most six significant digits and
// at most six decimals that "%g" writes without an exponent (1e-4 to below 1e6), as the
// values of programs are. Returns false, leaving `text` alone, for every other value.
// This is "%g" exactly: when n / 10^d, divided in double (which rounds correctly), gives
// the value back, the decimal lies within half a unit in the last place of the value, far
// closer than half a step of the sixth digit, so rounding the value to six digits gives
// that decimal.
bool format_short_decimal(double value, std::string& text) {
  constexpr double kPowersOfTen[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  constexpr double kSixDigitLimit = 1e6;
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-4 && magnitude < kSixDigitLimit)) return false;
  for (std::size_t decimals = 0; decimals < std::size(kPowersOfTen); ++decimals) {
    const double scaled = std::round(magnitude * kPowersOfTen[decimals]);
    if (scaled >= kSixDigitLimit) return false;  // more than six significant digits
    if (scaled / kPowersOfTen[decimals] != magnitude) continue;
    char digit_buffer[8];
    const char* end =
        std::to_chars(digit_buffer, digit_buffer + sizeof digit_buffer, static_cast<long>(scaled))
            .ptr;
    const std::string_view digits(digit_buffer, static_cast<std::size_t>(end - digit_buffer));
    text.clear();
    if (value < 0) text += '-';
    if (digits.size() <= decimals) {
      text += "0.";
      text.append(decimals - digits.size(), '0');
      text += digits;
    } else {
      const std::size_t whole = digits.size() - decimals;
      text += digits.substr(0, whole);
      if (decimals > 0) {
        text += '.';
        text += digits.substr(whole);
      }
    }
    return true;
  }
  return false;
}

}  // namespace

bool read_number(std::string_view text, std::size_t& pos, double& value) {
  bool negative = false;
  if (char_at(text, pos) == '-') {
    negative = true;
    ++pos;
  }
  if (!is_digit(char_at(text, pos)) && char_at(text, pos) != '.') return false;

  // Accumulated digit by digit, rounding at every step, so that every value comes out
  // exactly as the TX8 programs' own reader computed it.
  double v = 0.0;
  while (is_digit(char_at(text, pos))) {
    v = v * 10.0 + (text[pos] - '0');
    ++pos;
  }
  if (char_at(text, pos) == '.') {
    ++pos;
    double scale = 10.0;
    while (is_digit(char_at(text, pos))) {
      v = (text[pos] - '0') / scale + v;
      ++pos;
      scale *= 10.0;
    }
  }
  value = negative ? -v : v;
  return true;
}

double read_value_after_slash(std::string_view text, std::size_t& pos) {
  if (char_at(text, pos) == '/') ++pos;
  double value = kMissing;
  return read_number(text, pos, value) ? value : kMissing;
}

double read_value_after_letter(std::string_view text, std::size_t& pos, char letter) {
  while (pos < text.size() && text[pos] != letter) ++pos;
  if (pos >= text.size()) return kMissing;
  ++pos;
  double value = kMissing;
  return read_number(text, pos, value) ? value : kMissing;
}

std::size_t rewrite_number(std::string& line, std::size_t pos, double value) {
  std::size_t end = pos;
  double old_value = 0.0;
  if (!read_number(line, end, old_value)) return line.size();
  line.replace(pos, end - pos, format_g(value));
  return line.size();
}

std::size_t read_digit_run(std::string_view text, std::size_t start, std::string& digits) {
  digits.clear();
  std::size_t pos = start;
  while (char_at(text, pos) == ' ') ++pos;
  const std::size_t first_digit = pos;
  while (is_digit(char_at(text, pos))) ++pos;
  if (pos == first_digit) return 0;
  digits.assign(text.substr(first_digit, pos - first_digit));
  return pos - start;
}

std::string format_g(double value) {
  if (value == 0.0) return "0";  // also a negative zero
  if (std::string text; format_short_decimal(value, text)) return text;
  // std::to_chars with a precision formats as printf does in the C locale, whatever the
  // process locale is.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

}  // namespace tx8conv
