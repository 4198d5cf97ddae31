#include "record/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tx8conv {
namespace {

// Texts are looked at eight bytes at a time: most are a few bytes long, and a
// loop over each byte ends at a branch that is hard to foresee.
using Word = std::uint64_t;
constexpr Word kOnes = 0x0101010101010101;
constexpr Word kHighBits = 0x8080808080808080;

Word load(const char* from) {
  Word word;
  std::memcpy(&word, from, sizeof word);
  return word;
}

std::uint32_t load_half(const char* from) {
  std::uint32_t half;
  std::memcpy(&half, from, sizeof half);
  return half;
}

// Nonzero when a byte of `word` is below `limit` (at most 128). A byte marks a byte above
// it wrongly only when it is below `limit` itself, so whether any is below is exact.
constexpr Word bytes_below(Word word, Word limit) {
  return (word - kOnes * limit) & ~word & kHighBits;
}

// Nonzero when a byte of `word` needs escaping.
constexpr Word escaped_bytes(Word word) {
  return bytes_below(word, 0x20) | bytes_below(word ^ (kOnes * '"'), 1) |
         bytes_below(word ^ (kOnes * '\\'), 1);
}

}  // namespace

bool needs_json_escape(std::string_view text) {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  if (size >= sizeof(Word)) {
    Word found = escaped_bytes(load(bytes + size - sizeof(Word)));
    for (std::size_t at = 0; at + sizeof(Word) <= size; at += sizeof(Word))
      found |= escaped_bytes(load(bytes + at));
    return found != 0;
  }
  if (size >= 4) {
    const Word halves = load_half(bytes) | (Word{load_half(bytes + size - 4)} << 32);
    return escaped_bytes(halves) != 0;
  }
  bool found = false;
  for (std::size_t at = 0; at < size; ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    found |= byte < 0x20 || byte == '"' || byte == '\\';
  }
  return found;
}

std::size_t write_short_decimal(double value, char* text) {
  // Below 10^15 a value scaled by 1000 still fits in 64 bits.
  constexpr double kLargest = 1e15;
  constexpr std::array<double, 4> kScales = {1, 10, 100, 1000};
  constexpr std::array<std::int64_t, 4> kIntegerScales = {1, 10, 100, 1000};
  if (!(std::fabs(value) < kLargest) || (value == 0 && std::signbit(value))) return 0;
  for (std::size_t places = 0; places < kScales.size(); ++places) {
    const double scaled = value * kScales[places];
    const auto digits = static_cast<std::int64_t>(scaled);
    // The decimal digits·10^-places reads back as the double nearest to it, which is the
    // correctly rounded quotient below: exactly `value` when that equals it.
    if (static_cast<double>(digits) != scaled ||
        static_cast<double>(digits) / kScales[places] != value)
      continue;
    const std::uint64_t magnitude =
        digits < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(digits) : digits;
    char* out = text;
    if (digits < 0) *out++ = '-';
    out = std::to_chars(out, text + kMostShortDecimal, magnitude / kIntegerScales[places]).ptr;
    *out++ = '.';
    // The decimals, without the zeros at their end; at least one, as in 171.0.
    std::uint64_t fraction = magnitude % kIntegerScales[places];
    std::size_t shown = places;
    while (shown > 1 && fraction % 10 == 0) {
      fraction /= 10;
      --shown;
    }
    for (std::size_t at = shown; at-- > 0; fraction /= 10)
      out[at] = static_cast<char>('0' + fraction % 10);
    if (places == 0) *out = '0';
    return static_cast<std::size_t>(out + std::max<std::size_t>(shown, 1) - text);
  }
  return 0;
}

bool JsonWriter::Real(double value) {
  char text[kMostShortDecimal];
  const std::size_t size = write_short_decimal(value, text);
  if (size == 0) return Double(value);
  Prefix(rapidjson::kNumberType);
  json_writer_detail::copy_small(os_->Push(size), text, size);
  return EndValue(true);
}

bool JsonWriter::Text(std::string_view utf8) {
  if (needs_json_escape(utf8))
    return String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
  return Plain(utf8);
}

}  // namespace tx8conv
