#include "record/json_writer.h"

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

bool JsonWriter::Text(std::string_view utf8) {
  if (needs_json_escape(utf8))
    return String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
  return Plain(utf8);
}

}  // namespace tx8conv
