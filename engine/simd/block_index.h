// The index of a block made from its byte classes, and the loops over a chunk's blocks that
// every classifier shares (engine-internal). Baseline code: an instruction set's file
// includes this before its target region.
#ifndef TX8CONV_ENGINE_SIMD_BLOCK_INDEX_H_
#define TX8CONV_ENGINE_SIMD_BLOCK_INDEX_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/byte_stream.h"
#include "engine/chunk_index.h"

namespace tx8conv::block_index {

// Spreads every bit of `from` forward to the end of its line: bit i of the result is set
// when a bit of `from` stands at or before i in the same line, which ends with its line
// feed. `from` must not mark line feeds. `carry` is set on entry when the line that goes
// on into this block holds a bit, and is left so for the next block. The sum carries each
// bit up through the bytes that are no line feed and stops at the next line feed.
inline std::uint64_t spread_to_line_end(std::uint64_t from, std::uint64_t line_feeds, bool& carry) {
  const std::uint64_t not_line_feeds = ~line_feeds;
  unsigned long long sum = 0;
  const bool out = __builtin_add_overflow(not_line_feeds, from, &sum);
  const bool out_of_carry = __builtin_add_overflow(sum, std::uint64_t{carry}, &sum);
  carry = out || out_of_carry;
  return (sum ^ not_line_feeds) | from;
}

// The carries from one block to the next, all about the line that goes on into the block.
struct Carries {
  std::array<bool, kLineEndRules> after_line_end_word{};  // it holds a word of the rule
  bool to_convert = false;                                // it must be converted
  bool in_pieces = false;               // it holds a carriage return that no line feed follows
  bool carriage_return_at_end = false;  // the byte before the block is a carriage return
  std::size_t length = 0;               // its bytes before the block
  std::size_t line_feeds = 0;           // in the chunk before the block
};

// The bytes after a word of `words`, up to the end of its line, as spread_to_line_end
// carries them from block to block.
inline std::uint64_t bytes_after(std::uint64_t words, std::uint64_t line_feeds, bool& carry) {
  const bool from_before = carry;
  return (spread_to_line_end(words, line_feeds, carry) & ~line_feeds) << 1 |
         std::uint64_t{from_before};
}

// Indexes the block whose byte classes are `m` into `out`, the block of the index at
// `offset` of the chunk.
inline void index_block(const BlockClasses& m, bool remove_m40_m41, Carries& carries,
                        IndexedBlock& out, std::size_t offset) {
  const std::uint64_t line_feeds = m.line_feeds;
  const std::uint64_t carriage_returns = m.carriage_returns;

  // A rule that acts to the line's end acts at its stops after its word.
  std::uint64_t acting = m.always_acts | (remove_m40_m41 ? m.when_removing : 0);
  std::uint64_t words = m.always_acts | m.when_removing;
  for (std::size_t rule = 0; rule < kLineEndRules; ++rule) {
    words |= m.line_end_words[rule];
    acting |= bytes_after(m.line_end_words[rule], line_feeds, carries.after_line_end_word[rule]) &
              m.line_end_stops[rule];
  }

  // A carriage return that no line feed follows, which the text stream drops; the one in
  // the last byte is judged with the next block, where its line goes on.
  const bool carriage_return_before = carries.carriage_return_at_end;
  carries.carriage_return_at_end = (carriage_returns >> 63) != 0;
  std::uint64_t dropped = carriage_returns & ~(line_feeds >> 1) & ~(std::uint64_t{1} << 63);
  if (carriage_return_before && (line_feeds & 1) == 0) dropped |= 1;
  std::uint64_t in_pieces =
      dropped == 0 && !carries.in_pieces  // as nearly always
          ? 0
          : spread_to_line_end(dropped, line_feeds, carries.in_pieces) & line_feeds;
  // A line longer than a piece; only the line that goes on into the block can be one.
  out.line_start = offset - carries.length;
  if (line_feeds == 0) {
    carries.length += 64;
  } else {
    const auto first_length = static_cast<std::size_t>(std::countr_zero(line_feeds)) + 1;
    if (carries.length + first_length > kMaxPieceLength) in_pieces |= line_feeds & -line_feeds;
    carries.length = static_cast<std::size_t>(std::countl_zero(line_feeds));
  }
  // A line feed that no carriage return precedes gets one in the output.
  const std::uint64_t bare_line_feeds =
      line_feeds & ~(carriage_returns << 1 | std::uint64_t{carriage_return_before});

  out.line_feeds = line_feeds;
  out.line_feeds_before = carries.line_feeds;
  carries.line_feeds += count_bits(line_feeds);
  out.words = words;
  out.lines_in_pieces = in_pieces;
  out.lines_to_convert = (spread_to_line_end(acting, line_feeds, carries.to_convert) & line_feeds) |
                         in_pieces | bare_line_feeds;
}

// The block after the chunk's last, which holds no bytes and begins at `offset`.
inline IndexedBlock end_block(const Carries& carries, std::size_t offset) {
  IndexedBlock block;
  block.line_feeds_before = carries.line_feeds;
  block.line_start = offset - carries.length;
  return block;
}

// Clears the bits of `m` for the bytes from `owned` on, which lie past the chunk's end.
inline void leave_out_past(std::size_t owned, BlockClasses& m) {
  const std::uint64_t in_chunk = low_bits(owned);
  m.line_feeds &= in_chunk;
  m.carriage_returns &= in_chunk;
  m.always_acts &= in_chunk;
  m.when_removing &= in_chunk;
  for (std::size_t rule = 0; rule < kLineEndRules; ++rule) {
    m.line_end_words[rule] &= in_chunk;
    m.line_end_stops[rule] &= in_chunk;
  }
}

// The two loops for one classifier, as the chunk index calls them.
struct BlockLoops {
  void (*index_blocks)(std::string_view, bool, ChunkIndex&);
  void (*classify_blocks)(std::string_view, std::vector<BlockClasses>&);
};

// The loops of each classifier, from its own file; those of a set that this build leaves
// out fall back to the portable ones, which can_classify never lets be asked for.
BlockLoops portable_loops();
BlockLoops sse2_loops();
BlockLoops avx2_loops();
BlockLoops avx512_loops();

}  // namespace tx8conv::block_index

#endif  // TX8CONV_ENGINE_SIMD_BLOCK_INDEX_H_
