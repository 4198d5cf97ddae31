// Finding the next of a few given bytes in a line, eight bytes at a time.
//
// The scanner and the rules pass over most characters of a line untouched; testing a
// whole 64-bit word against each wanted byte at once makes that pass several times
// faster than a loop over single characters, on any compiler and without intrinsics.
#ifndef TX8CONV_ENGINE_BYTE_SEARCH_H_
#define TX8CONV_ENGINE_BYTE_SEARCH_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tx8conv {

namespace byte_search_detail {

inline constexpr std::uint64_t kLowBits = 0x0101010101010101u;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Marks the high bit of each zero byte of `word`. Bytes above a zero byte may be marked
// as well, but the lowest marked byte is always a zero byte, which is all the search uses.
constexpr std::uint64_t zero_bytes(std::uint64_t word) {
  return (word - kLowBits) & ~word & kHighBits;
}

}  // namespace byte_search_detail

// The position of the first byte at or after `pos` that equals one of `kBytes`, or npos.
template <char... kBytes>
std::size_t find_first_byte(std::string_view text, std::size_t pos) {
  using namespace byte_search_detail;
  if constexpr (std::endian::native == std::endian::little) {
    while (pos + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + pos, 8);
      const std::uint64_t hits =
          (zero_bytes(word ^ (kLowBits * static_cast<unsigned char>(kBytes))) | ...);
      if (hits) return pos + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
      pos += 8;
    }
  }
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (((c == kBytes) || ...)) return pos;
  }
  return std::string_view::npos;
}

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_BYTE_SEARCH_H_
