// Finding given bytes in a text many bytes at a time.
//
// The scanner and the rules pass over most characters of a line untouched; testing a
// whole 64-bit word against each wanted byte at once makes that pass several times
// faster than a loop over single characters, on any compiler and without intrinsics, and
// SSE2 does sixteen bytes at once where the processor has it.
#ifndef TX8CONV_ENGINE_BYTE_SEARCH_H_
#define TX8CONV_ENGINE_BYTE_SEARCH_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tx8conv {

namespace byte_search_detail {

inline constexpr std::uint64_t kLowBits = 0x0101010101010101u;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Marks the high bit of each zero byte of `word`. Bytes above a zero byte may be marked
// as well, but the lowest marked byte is always a zero byte, which is all the search uses.
constexpr std::uint64_t zero_bytes(std::uint64_t word) {
  return (word - kLowBits) & ~word & kHighBits;
}

// Marks the high bit of exactly the zero bytes of `word` (no carry crosses a byte).
constexpr std::uint64_t exact_zero_bytes(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = ~kHighBits;
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}

inline std::uint64_t load_word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

}  // namespace byte_search_detail

// The position of the first byte at or after `pos` that equals one of `kBytes`, or npos.
template <char... kBytes>
std::size_t find_first_byte(std::string_view text, std::size_t pos) {
  using namespace byte_search_detail;
#if defined(__SSE2__)
  if (text.size() >= 16) {
    const auto hits_at = [text](std::size_t at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      return static_cast<unsigned>(
          _mm_movemask_epi8((_mm_cmpeq_epi8(block, _mm_set1_epi8(kBytes)) | ...)));
    };
    for (; pos + 16 <= text.size(); pos += 16) {
      if (const unsigned hits = hits_at(pos))
        return pos + static_cast<std::size_t>(std::countr_zero(hits));
    }
    if (pos >= text.size()) return std::string_view::npos;
    // The last sixteen bytes of the text, without those before `pos`.
    const std::size_t last = text.size() - 16;
    const unsigned hits = hits_at(last) >> (pos - last);
    return hits ? pos + static_cast<std::size_t>(std::countr_zero(hits)) : std::string_view::npos;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    while (pos + 8 <= text.size()) {
      const std::uint64_t word = load_word(text.data() + pos);
      const std::uint64_t hits =
          (zero_bytes(word ^ (kLowBits * static_cast<unsigned char>(kBytes))) | ...);
      if (hits) return pos + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
      pos += 8;
    }
    // Fewer than eight bytes are left: test the last eight of the text, without those
    // before `pos`, which may hold wanted bytes and so need the exact test.
    if (pos < text.size() && text.size() >= 8) {
      const std::size_t last = text.size() - 8;
      const std::uint64_t word = load_word(text.data() + last);
      const std::uint64_t hits =
          (exact_zero_bytes(word ^ (kLowBits * static_cast<unsigned char>(kBytes))) | ...) &
          (~std::uint64_t{0} << (8 * (pos - last)));
      if (hits) return last + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
      return std::string_view::npos;
    }
  }
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (((c == kBytes) || ...)) return pos;
  }
  return std::string_view::npos;
}

// The bytes after a text given to find_first_byte_in_padded that must be readable.
inline constexpr std::size_t kSearchPadding = 16;

// find_first_byte for a text after which kSearchPadding bytes are readable (their contents
// do not matter): sixteen bytes are looked at a time to the end, so a short text takes
// one look instead of the word-by-word and byte-by-byte ends of the search.
template <char... kBytes>
std::size_t find_first_byte_in_padded(std::string_view text, std::size_t pos) {
#if defined(__SSE2__)
  for (; pos < text.size(); pos += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
    const unsigned in_text = text.size() - pos >= 16 ? 0xffffu : (1u << (text.size() - pos)) - 1;
    const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(
                              (_mm_cmpeq_epi8(block, _mm_set1_epi8(kBytes)) | ...))) &
                          in_text;
    if (hits) return pos + static_cast<std::size_t>(std::countr_zero(hits));
  }
  return std::string_view::npos;
#else
  return find_first_byte<kBytes...>(text, pos);
#endif
}

// find_first_byte for the bytes of a constant array, such as a table's letters.
template <const auto& kBytes>
std::size_t find_any_byte(std::string_view text, std::size_t pos) {
  return [&]<std::size_t... kIndex>(std::index_sequence<kIndex...>) {
    return find_first_byte<kBytes[kIndex]...>(text, pos);
  }
  (std::make_index_sequence<kBytes.size()>());
}

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_BYTE_SEARCH_H_
