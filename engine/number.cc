#include "engine/number.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/run_state.h"

namespace tx8conv {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char char_at(std::string_view text, std::size_t pos) {
  return pos < text.size() ? text[pos] : '\0';
}

// "00" to "99": the two characters of each number below 100.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the decimal n / 10^decimals (0 < n < 10^6, decimals <= 6), with a '-' before it
// when `negative`, and returns the length: the whole part ("0" when there is none), and a
// point and exactly `decimals` digits when there are any.
std::size_t write_scaled_decimal(std::uint32_t n, std::size_t decimals, bool negative,
                                 std::span<char, kFormatGBufferSize> buffer) {
  // The digits of n as seven, led by zeros, so that a whole part of "0" and the zeros that
  // lead the decimals are there to copy. Eight bytes move at a time: the array is longer
  // than the digits, and the copies stay within `buffer` (at most a sign, 7 - decimals
  // whole digits, the point and 8 bytes: 16).
  char digits[16] = {'0'};
  std::memcpy(digits + 1, &kDigitPairs[2 * (n / 10000)], 2);
  std::memcpy(digits + 3, &kDigitPairs[2 * (n / 100 % 100)], 2);
  std::memcpy(digits + 5, &kDigitPairs[2 * (n % 100)], 2);
  // The leading '0' characters, counted at once in the first eight bytes (the eighth is
  // no '0'); the whole part keeps its last digit.
  std::uint64_t first_eight;
  std::memcpy(&first_eight, digits, 8);
  const std::uint64_t differing = first_eight ^ 0x3030303030303030u;
  const int zero_bits = std::endian::native == std::endian::little ? std::countr_zero(differing)
                                                                   : std::countl_zero(differing);
  const auto leading_zeros = static_cast<std::size_t>(zero_bits / 8);
  const std::size_t first_whole = std::min(leading_zeros, 6 - decimals);
  const std::size_t whole_digits = 7 - decimals - first_whole;

  char* const out = buffer.data();
  out[0] = '-';
  std::size_t length = negative ? 1 : 0;
  std::memcpy(out + length, digits + first_whole, 8);
  length += whole_digits;
  if (decimals > 0) {
    out[length] = '.';
    std::memcpy(out + length + 1, digits + 7 - decimals, 8);
    length += 1 + decimals;
  }
  return length;
}

// Writes `value` into `buffer` when it is a decimal of at most six significant digits and
// at most six decimals that "%g" writes without an exponent (1e-4 to below 1e6), as the
// values of programs are, and returns the length. Returns 0 for every other value.
// This is "%g" exactly: when n / 10^d, divided in double (which rounds correctly), gives
// the value back, the decimal lies within half a unit in the last place of the value, far
// closer than half a step of the sixth digit, so rounding the value to six digits gives
// that decimal.
// n is the value scaled by 10^d rounded half away from zero, as std::round would, without
// its library call: for a scaled value s >= 0, s - trunc(s) is exact (both are multiples
// of the unit in the last place of s, their difference is below 1), so comparing it with
// 0.5 decides the rounding exactly. round(s) >= 1e6 exactly when s >= 999999.5.
std::size_t write_short_decimal(double value, std::span<char, kFormatGBufferSize> buffer) {
  constexpr double kPowersOfTen[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  constexpr double kSixDigitLimit = 1e6;
  constexpr double kRoundsToSevenDigits = 999999.5;
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-4 && magnitude < kSixDigitLimit)) return 0;
  for (std::size_t decimals = 0; decimals < std::size(kPowersOfTen); ++decimals) {
    const double scaled_exactly = magnitude * kPowersOfTen[decimals];
    if (scaled_exactly >= kRoundsToSevenDigits) return 0;  // more than six significant digits
    const auto whole = static_cast<std::uint32_t>(scaled_exactly);
    const std::uint32_t scaled = whole + (scaled_exactly - whole >= 0.5 ? 1 : 0);
    if (scaled / kPowersOfTen[decimals] != magnitude) continue;
    return write_scaled_decimal(scaled, decimals, value < 0, buffer);
  }
  return 0;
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
  char text[kFormatGBufferSize];
  const std::size_t length = write_g(value, text);
  line.replace(pos, end - pos, text, length);
  return line.size();
}

std::size_t read_digit_run(std::string_view text, std::size_t start, std::string_view& digits) {
  digits = {};
  std::size_t pos = start;
  while (char_at(text, pos) == ' ') ++pos;
  const std::size_t first_digit = pos;
  while (is_digit(char_at(text, pos))) ++pos;
  if (pos == first_digit) return 0;
  digits = text.substr(first_digit, pos - first_digit);
  return pos - start;
}

std::size_t write_g(double value, std::span<char, kFormatGBufferSize> buffer) {
  if (value == 0.0) {  // also a negative zero
    buffer[0] = '0';
    return 1;
  }
  if (const std::size_t length = write_short_decimal(value, buffer)) return length;
  // std::to_chars with a precision formats as printf does in the C locale, whatever the
  // process locale is.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, 6);
  return static_cast<std::size_t>(result.ptr - buffer.data());
}

std::size_t RepeatedValues::write(std::size_t place, double value,
                                  std::span<char, kFormatGBufferSize> buffer) {
  Written& written = written_[place];
  const auto bits = std::bit_cast<std::uint64_t>(value);
  if (written.bits != bits) {
    written.length = write_g(value, written.text);
    written.bits = bits;
  }
  std::memcpy(buffer.data(), written.text, kFormatGBufferSize);
  return written.length;
}

std::string format_g(double value) {
  char buffer[kFormatGBufferSize];
  return std::string(buffer, write_g(value, buffer));
}

}  // namespace tx8conv
