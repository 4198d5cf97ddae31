// The index of one chunk of an NC program's text, made for the whole chunk at once, 64
// bytes at a time: it marks the lines that the conversion must look into, so that the
// conversion loop passes every other line on as it stands, without a step of its own.
//
// A line of the chunk is left unmarked only when its output is its input byte for byte
// and converting it would set no flag: it ends in a carriage return and a line feed, holds
// no other carriage return, is no longer than a piece (so the text stream hands it over
// whole), and the scan finds nothing to do in it. The last holds when the line has no word
// whose rule always acts (L1 to L12, G22, G59, G71 to G73, and M40 and M41 when they are
// removed), no 'C', 'A' or '(' after a G1, G9 or bare A word, and no 'P' or '(' after a
// G92 word: the rules of these four words take the rest of the line, act only at those
// characters, and pass over M40 and M41 when they are kept. A marked line may still come
// out unchanged; the conversion then finds that out the slow way.
//
// Words are found by word_cell_at in the chunk's own bytes. For a line that ends inside
// the chunk these are exactly the words the scanner finds in it, since the byte after a
// line's body is a carriage return or a line feed, which is no digit. Lines that go on
// past the chunk are never passed on from this index.
#ifndef TX8CONV_ENGINE_CHUNK_INDEX_H_
#define TX8CONV_ENGINE_CHUNK_INDEX_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/word_table.h"

namespace tx8conv {

// The bytes after a chunk that index_chunk may read (their contents do not matter): a
// block, and the three bytes after it that its last letter's digits may stand in.
inline constexpr std::size_t kChunkPadding = 128;

// The classes of the bytes of a block of 64, from which the index is made. Bit i of a mask
// stands for byte i of the block; a word's bit stands for its letter.
struct BlockClasses {
  std::uint64_t line_feeds = 0;
  std::uint64_t carriage_returns = 0;
  // The words by what their rules do (see word_table.h):
  std::uint64_t always_acts = 0;    // change the line or the state wherever they stand
  std::uint64_t when_removing = 0;  // act when the run removes the spindle range words
  std::array<std::uint64_t, kLineEndRules> line_end_words{};  // act at their stops after them
  std::array<std::uint64_t, kLineEndRules> line_end_stops{};  // the letters those rules act at
  bool operator==(const BlockClasses&) const = default;
};

// What the index knows of one block of 64 bytes of a chunk. Bit i of a mask stands for
// byte i of the block. The members a marked line is converted by lie side by side.
struct IndexedBlock {
  std::uint64_t line_feeds = 0;
  std::uint64_t words = 0;             // where a recognised word begins
  std::uint64_t lines_to_convert = 0;  // the line feeds of the marked lines...
  std::uint64_t lines_in_pieces = 0;   // ...and of those among them that the text stream does
                                       // not hand over whole
  std::size_t line_feeds_before = 0;   // in the chunk's bytes before the block
  std::size_t line_start = 0;          // of the line that holds the block's first byte
  bool operator==(const IndexedBlock&) const = default;
};

// Block b of `blocks` holds the chunk's bytes from 64 * b on; one block more, with no bytes,
// follows them, so that a look at the block after a byte needs no test.
struct ChunkIndex {
  std::size_t size = 0;  // of the chunk
  std::vector<IndexedBlock> blocks;
  // The number of blocks with bytes of the chunk.
  std::size_t block_count() const { return blocks.size() - 1; }
};

// How the bytes of a block are compared: the processor's widest way, or byte by byte.
enum class ByteClassifier { kPortable, kSse2, kAvx2, kAvx512 };

// True when this build and processor can use `classifier`.
bool can_classify(ByteClassifier classifier);

// The fastest classifier this build and processor can use, chosen once for the process;
// all give the same index.
ByteClassifier chosen_classifier();

// The name of `classifier`, for reports: "portable", "SSE2", "AVX2" or "AVX-512".
std::string_view classifier_name(ByteClassifier classifier);

// Indexes `chunk`, after whose end kChunkPadding bytes are readable, with the chosen
// classifier. `remove_m40_m41` is the run's option. A line that began in the chunk before is
// marked as if it began here: its caller converts it without the index.
void index_chunk(std::string_view chunk, bool remove_m40_m41, ChunkIndex& index);

// index_chunk with `classifier`, which must be one that can_classify allows.
void index_chunk(std::string_view chunk, bool remove_m40_m41, ByteClassifier classifier,
                 ChunkIndex& index);

// The byte classes of every block of `chunk`, as index_chunk finds them with `classifier`.
std::vector<BlockClasses> classify_chunk(std::string_view chunk, ByteClassifier classifier);

// A mask of the lowest `count` bits (all of them from 64 on).
inline std::uint64_t low_bits(std::size_t count) {
  return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// The number of set bits. std::popcount calls a library routine where the build's
// processor baseline has no instruction for it; this takes a dozen instructions.
inline std::size_t count_bits(std::uint64_t bits) {
#if defined(__POPCNT__)
  return static_cast<std::size_t>(std::popcount(bits));
#else
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<std::size_t>((bits * 0x0101010101010101u) >> 56);
#endif
}

// Whether `mask` of `index` marks the byte at `pos`.
inline bool is_marked(const ChunkIndex& index, std::uint64_t IndexedBlock::*mask, std::size_t pos) {
  return (index.blocks[pos / 64].*mask >> (pos % 64) & 1) != 0;
}

// The position after the last line feed before `pos` (at most the chunk's size), or 0 when
// there is none.
inline std::size_t line_start(const ChunkIndex& index, std::size_t pos) {
  const IndexedBlock& block = index.blocks[pos / 64];
  const std::uint64_t before = block.line_feeds & low_bits(pos % 64);
  const std::size_t in_block =
      pos - pos % 64 + 64 - static_cast<std::size_t>(std::countl_zero(before));
  // Chosen with a mask: whether the line begins in the block is as random as the lengths
  // of the lines, and a branch on it would often be mispredicted.
  const std::size_t here = std::size_t{0} - (before != 0);
  return (in_block & here) | (block.line_start & ~here);
}

// The position after the first line feed at or after `pos`, or the chunk's size.
inline std::size_t next_line_start(const ChunkIndex& index, std::size_t pos) {
  std::size_t block = pos / 64;
  if (block >= index.block_count()) return index.size;
  std::uint64_t from = index.blocks[block].line_feeds & ~low_bits(pos % 64);
  while (from == 0) {
    if (++block == index.block_count()) return index.size;
    from = index.blocks[block].line_feeds;
  }
  return 64 * block + static_cast<std::size_t>(std::countr_zero(from)) + 1;
}

// The number of line feeds before `pos` (at most the chunk's size).
inline std::size_t line_feeds_before(const ChunkIndex& index, std::size_t pos) {
  const IndexedBlock& block = index.blocks[pos / 64];
  return block.line_feeds_before + count_bits(block.line_feeds & low_bits(pos % 64));
}

// The words of the `length` bytes (at most 63) from `begin`, which lie in the chunk: bit i
// for byte `begin` + i.
inline std::uint64_t words_in(const ChunkIndex& index, std::size_t begin, std::size_t length) {
  const std::size_t shift = begin % 64;
  const IndexedBlock* block = &index.blocks[begin / 64];
  // Two shifts: one by 64 would be undefined.
  return (block[0].words >> shift | (block[1].words << 1) << (63 - shift)) & low_bits(length);
}

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_CHUNK_INDEX_H_
