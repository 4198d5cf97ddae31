// Reading and writing the decimal values of NC words ('X20.5', 'A-45', 'L1/32').
//
// Positions are byte indices into the text; readers take them by reference and move them.
// A position at or past the end reads as the end of the text. Nothing here depends on the
// process locale: a German locale never turns "0.08" into "0,08".
#ifndef TX8CONV_ENGINE_NUMBER_H_
#define TX8CONV_ENGINE_NUMBER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tx8conv {

// Reads an optional '-', digits, and an optional '.' with digits ('12', '12.', '.5', '.').
// Returns true and leaves `pos` after the number; returns false with `value` unchanged
// (and `pos` past a '-' that was taken) when no digit or '.' starts the number.
bool read_number(std::string_view text, std::size_t& pos, double& value);

// Skips one '/' at `pos`, then reads a number. Returns it, or kMissing (-1.0) when none.
double read_value_after_slash(std::string_view text, std::size_t& pos);

// Moves to the first `letter` at or after `pos` and reads the number behind it.
// Returns kMissing when the letter does not occur or no number follows it.
double read_value_after_letter(std::string_view text, std::size_t& pos, char letter);

// Replaces the number at `pos` by `value` written as "%g". Returns the new line length;
// the line is unchanged when no number stands at `pos`.
std::size_t rewrite_number(std::string& line, std::size_t pos, double value);

// From `start`, skips blanks and points `digits` at the digits that follow (a view into
// `text`). Returns the number of characters taken (blanks and digits), or 0 with `digits`
// empty.
std::size_t read_digit_run(std::string_view text, std::size_t start, std::string_view& digits);

// Formats a value as printf's "%g" does in the C locale (six significant digits, trailing
// zeros dropped, exponent form below 1e-4 and from 1e6 on), except that a negative zero
// is written "0".
std::string format_g(double value);

// Room for any text of format_g: the longest is 13 bytes ("-1.23457e+308").
inline constexpr std::size_t kFormatGBufferSize = 16;

// Writes `value` as format_g does into `buffer` and returns the length; the bytes after the
// text may be overwritten too. The rules of the changed lines format thousands of values,
// so this form allocates nothing.
std::size_t write_g(double value, std::span<char, kFormatGBufferSize> buffer);

// write_g for values that come back to the same places: each of kPlaces keeps the text of
// the value written there last, which it copies while the value stays the same (the same
// bits, so the same text). A cut-off cycle writes its six values again and again, mostly
// unchanged.
class RepeatedValues {
 public:
  static constexpr std::size_t kPlaces = 9;

  // write_g(value, buffer) for place `place` (below kPlaces).
  std::size_t write(std::size_t place, double value, std::span<char, kFormatGBufferSize> buffer);

 private:
  // Every place starts as if 0 had been written there.
  struct Written {
    std::uint64_t bits = 0;
    std::size_t length = 1;
    char text[kFormatGBufferSize] = "0";
  };
  Written written_[kPlaces];
};

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_NUMBER_H_
