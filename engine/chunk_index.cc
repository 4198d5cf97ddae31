#include "engine/chunk_index.h"

#include <array>
#include <bit>

#include "engine/convert.h"
#include "engine/scanner.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 where the processor has it, chosen when the program runs. Not on Windows, where
// the compiler cannot align the stack for its registers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define TX8CONV_HAVE_AVX2 1
#include <immintrin.h>
#endif

namespace tx8conv {
namespace {

// The masks of one 64-byte block that come straight from its bytes, in the first pass
// over a chunk. The second pass does the rest, the same on every processor.
struct BlockMasks {
  std::uint64_t line_feeds = 0;
  std::uint64_t carriage_returns = 0;
  std::uint64_t letters = 0;  // 'A', 'G', 'L' and 'M', where words may begin
  std::uint64_t linear_move_stops = 0;
  std::uint64_t p_to_s_stops = 0;
};
using StoredMasks = std::array<std::uint64_t, 5>;

[[gnu::always_inline]] inline BlockMasks classify_portably(const char* bytes) {
  BlockMasks m;
  for (int i = 0; i < 64; ++i) {
    const char c = bytes[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (c == '\n') m.line_feeds |= bit;
    if (c == '\r') m.carriage_returns |= bit;
    if (c == 'A' || c == 'G' || c == 'L' || c == 'M') m.letters |= bit;
    if (c == '(' || c == 'C' || c == 'A') m.linear_move_stops |= bit;
    if (c == '(' || c == 'P') m.p_to_s_stops |= bit;
  }
  return m;
}

#if defined(__SSE2__)
[[gnu::always_inline]] inline BlockMasks classify_with_sse2(const char* bytes) {
  BlockMasks m;
  for (int part = 0; part < 4; ++part) {
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    const auto equal = [text](char c) { return _mm_cmpeq_epi8(text, _mm_set1_epi8(c)); };
    const auto bits = [part](__m128i hits) {
      const auto mask = static_cast<std::uint16_t>(_mm_movemask_epi8(hits));
      return static_cast<std::uint64_t>(mask) << (16 * part);
    };
    const __m128i a = equal('A');
    const __m128i paren = equal('(');
    m.line_feeds |= bits(equal('\n'));
    m.carriage_returns |= bits(equal('\r'));
    m.letters |= bits(a | equal('G') | equal('L') | equal('M'));
    m.linear_move_stops |= bits(paren | equal('C') | a);
    m.p_to_s_stops |= bits(paren | equal('P'));
  }
  return m;
}
#endif

#if defined(TX8CONV_HAVE_AVX2)
#define TX8CONV_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

[[gnu::always_inline]] inline TX8CONV_AVX2 __m256i equal(__m256i text, char c) {
  return _mm256_cmpeq_epi8(text, _mm256_set1_epi8(c));
}

[[gnu::always_inline]] inline TX8CONV_AVX2 std::uint64_t bits(__m256i hits, int half) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hits)))
         << (32 * half);
}

[[gnu::always_inline]] inline TX8CONV_AVX2 BlockMasks classify_with_avx2(const char* bytes) {
  BlockMasks m;
  for (int half = 0; half < 2; ++half) {
    const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * half));
    const __m256i a = equal(text, 'A');
    const __m256i paren = equal(text, '(');
    m.line_feeds |= bits(equal(text, '\n'), half);
    m.carriage_returns |= bits(equal(text, '\r'), half);
    m.letters |= bits(a | equal(text, 'G') | equal(text, 'L') | equal(text, 'M'), half);
    m.linear_move_stops |= bits(paren | equal(text, 'C') | a, half);
    m.p_to_s_stops |= bits(paren | equal(text, 'P'), half);
  }
  return m;
}
#endif

// The number of set bits. std::popcount calls a library routine where the build's
// processor baseline has no instruction for it; this takes a dozen instructions.
std::size_t count_bits(std::uint64_t bits) {
#if defined(__POPCNT__)
  return static_cast<std::size_t>(std::popcount(bits));
#else
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<std::size_t>((bits * 0x0101010101010101u) >> 56);
#endif
}

// What a word means for telling the lines apart.
enum WordKind : std::uint8_t {
  kNoWord,
  kAlwaysActs,   // its rule changes the line or the state wherever it stands
  kLinearMove,   // G1, G9, A: acts at '(', 'C' and 'A' after it
  kPToS,         // G92: acts at '(' and 'P' after it
  kSpindleRange, // M40, M41: acts when they are removed, else is passed over
  kWordKinds,
};

constexpr WordKind kind_of(CommandCode code) {
  switch (code) {
    case CommandCode::kG1:
    case CommandCode::kG9:
    case CommandCode::kA:
      return kLinearMove;
    case CommandCode::kG92:
      return kPToS;
    case CommandCode::kM40:
    case CommandCode::kM41:
      return kSpindleRange;
    default:
      return kAlwaysActs;
  }
}

// The kind of the word in each cell of the scanner's word index.
constexpr std::array<WordKind, scanner_detail::kWordIndex.entries.size()> kKindOfCell = [] {
  std::array<WordKind, scanner_detail::kWordIndex.entries.size()> kinds{};
  for (std::size_t cell = 0; cell < kinds.size(); ++cell) {
    const std::uint8_t entry = scanner_detail::kWordIndex.entries[cell];
    if (entry != 0)
      kinds[cell] = kind_of(kCommandWordTable[(entry & scanner_detail::kEntryIndexBits) - 1].code);
  }
  return kinds;
}();

// The words of a block by kind (bit i for bytes[i]), from its candidate letters.
struct BlockWords {
  std::uint64_t always_acts = 0;
  std::uint64_t linear_move = 0;
  std::uint64_t p_to_s = 0;
  std::uint64_t spindle_range = 0;
};

BlockWords words_by_kind(const char* bytes, std::uint64_t letters) {
  BlockWords words;
  for (; letters != 0; letters &= letters - 1) {
    const int pos = std::countr_zero(letters);
    const WordKind kind = kKindOfCell[word_cell_at(bytes + pos)];
    // Without a jump: which kind follows no pattern.
    const auto bit_if = [bit = letters & -letters, kind](WordKind wanted) {
      return bit & -static_cast<std::uint64_t>(kind == wanted);
    };
    words.always_acts |= bit_if(kAlwaysActs);
    words.linear_move |= bit_if(kLinearMove);
    words.p_to_s |= bit_if(kPToS);
    words.spindle_range |= bit_if(kSpindleRange);
  }
  return words;
}

// Spreads every bit of `from` forward to the end of its line: bit i of the result is set
// when a bit of `from` stands at or before i in the same line, which ends with its line
// feed. `from` must not mark line feeds. `carry` is set on entry when the line that goes
// on into this block holds a bit, and is left so for the next block. The sum carries each
// bit up through the bytes that are no line feed and stops at the next line feed.
std::uint64_t spread_to_line_end(std::uint64_t from, std::uint64_t line_feeds, bool& carry) {
  const std::uint64_t not_line_feeds = ~line_feeds;
  unsigned long long sum = 0;
  const bool out = __builtin_add_overflow(not_line_feeds, from, &sum);
  const bool out_of_carry = __builtin_add_overflow(sum, std::uint64_t{carry}, &sum);
  carry = out || out_of_carry;
  return (sum ^ not_line_feeds) | from;
}

// The carries from one block to the next, all about the line that goes on into the block.
struct Carries {
  bool after_linear_move = false;  // it holds a G1, G9 or A word
  bool after_p_to_s = false;       // it holds a G92 word
  bool to_convert = false;         // it must be converted
  bool in_pieces = false;          // it holds a carriage return that no line feed follows
  bool carriage_return_at_end = false;  // the byte before the block is a carriage return
  std::size_t length = 0;               // its bytes before the block
};

// Indexes the block of 64 bytes at `bytes`, whose byte classes are `m`, into word `block`
// of the masks.
void index_block(const char* bytes, const BlockMasks& m, bool remove_m40_m41, Carries& carries,
                 ChunkIndex& index, std::size_t block) {
  const std::uint64_t line_feeds = m.line_feeds;
  const std::uint64_t carriage_returns = m.carriage_returns;
  const BlockWords words = words_by_kind(bytes, m.letters);

  // The bytes after a word, up to the end of its line.
  const auto after = [line_feeds](std::uint64_t words, bool& carry) {
    const bool from_before = carry;
    return (spread_to_line_end(words, line_feeds, carry) & ~line_feeds) << 1 |
           std::uint64_t{from_before};
  };
  const std::uint64_t after_linear_move = after(words.linear_move, carries.after_linear_move);
  const std::uint64_t after_p_to_s = after(words.p_to_s, carries.after_p_to_s);
  std::uint64_t acting = words.always_acts | (after_linear_move & m.linear_move_stops) |
                         (after_p_to_s & m.p_to_s_stops);
  if (remove_m40_m41) acting |= words.spindle_range;

  // A carriage return that no line feed follows, which the text stream drops; the one in
  // the last byte is judged with the next block, where its line goes on.
  const bool carriage_return_before = carries.carriage_return_at_end;
  carries.carriage_return_at_end = (carriage_returns >> 63) != 0;
  std::uint64_t dropped = carriage_returns & ~(line_feeds >> 1) & ~(std::uint64_t{1} << 63);
  if (carriage_return_before && (line_feeds & 1) == 0) dropped |= 1;
  std::uint64_t in_pieces =
      spread_to_line_end(dropped, line_feeds, carries.in_pieces) & line_feeds;
  // A line longer than a piece; only the line that goes on into the block can be one.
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

  index.line_feeds[block] = line_feeds;
  index.line_feeds_before[block + 1] = index.line_feeds_before[block] + count_bits(line_feeds);
  index.words[block] =
      words.always_acts | words.linear_move | words.p_to_s | words.spindle_range;
  index.lines_in_pieces[block] = in_pieces;
  index.lines_to_convert[block] =
      (spread_to_line_end(acting, line_feeds, carries.to_convert) & line_feeds) | in_pieces |
      bare_line_feeds;
}

StoredMasks stored(const BlockMasks& m) {
  return {m.line_feeds, m.carriage_returns, m.letters, m.linear_move_stops, m.p_to_s_stops};
}

// The first pass: the byte classes of every block of `chunk`.
template <BlockMasks (*kClassify)(const char*)>
void classify_blocks(std::string_view chunk, std::vector<StoredMasks>& classes) {
  for (std::size_t block = 0; block < classes.size(); ++block)
    classes[block] = stored(kClassify(chunk.data() + 64 * block));
}

#if defined(TX8CONV_HAVE_AVX2)
// classify_blocks, with the loop in the function that may use AVX2 so that the
// classifier is compiled into it.
TX8CONV_AVX2 void classify_blocks_with_avx2(std::string_view chunk,
                                            std::vector<StoredMasks>& classes) {
  for (std::size_t block = 0; block < classes.size(); ++block)
    classes[block] = stored(classify_with_avx2(chunk.data() + 64 * block));
}
#endif

}  // namespace

bool can_classify(ByteClassifier classifier) {
  switch (classifier) {
    case ByteClassifier::kPortable:
      return true;
    case ByteClassifier::kSse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case ByteClassifier::kAvx2:
#if defined(TX8CONV_HAVE_AVX2)
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
             __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
      return false;
#endif
  }
  return false;
}

ByteClassifier best_classifier() {
  for (ByteClassifier c : {ByteClassifier::kAvx2, ByteClassifier::kSse2})
    if (can_classify(c)) return c;
  return ByteClassifier::kPortable;
}

void index_chunk(std::string_view chunk, bool remove_m40_m41, ByteClassifier classifier,
                 ChunkIndex& index) {
  const std::size_t blocks = (chunk.size() + 63) / 64;
  index.size = chunk.size();
  for (auto* mask :
       {&index.line_feeds, &index.words, &index.lines_to_convert, &index.lines_in_pieces})
    mask->resize(blocks);
  index.line_feeds_before.resize(blocks + 1);
  index.line_feeds_before[0] = 0;
  index.bytes.resize(blocks);
  switch (classifier) {
#if defined(TX8CONV_HAVE_AVX2)
    case ByteClassifier::kAvx2:
      classify_blocks_with_avx2(chunk, index.bytes);
      break;
#endif
#if defined(__SSE2__)
    case ByteClassifier::kSse2:
      classify_blocks<classify_with_sse2>(chunk, index.bytes);
      break;
#endif
    default:
      classify_blocks<classify_portably>(chunk, index.bytes);
  }
  // The bytes past the chunk belong to no line.
  if (chunk.size() % 64 != 0) {
    for (std::uint64_t& mask : index.bytes.back()) mask &= low_bits(chunk.size() % 64);
  }
  Carries carries;
  for (std::size_t block = 0; block < blocks; ++block) {
    const StoredMasks& c = index.bytes[block];
    index_block(chunk.data() + 64 * block, {c[0], c[1], c[2], c[3], c[4]}, remove_m40_m41,
                carries, index, block);
  }
}

std::size_t line_start(const ChunkIndex& index, std::size_t pos) {
  std::size_t block = pos / 64;
  std::uint64_t before =
      block < index.line_feeds.size() ? index.line_feeds[block] & low_bits(pos % 64) : 0;
  while (before == 0) {
    if (block == 0) return 0;
    before = index.line_feeds[--block];
  }
  return 64 * block + 64 - static_cast<std::size_t>(std::countl_zero(before));
}

std::size_t next_line_start(const ChunkIndex& index, std::size_t pos) {
  std::size_t block = pos / 64;
  if (block >= index.line_feeds.size()) return index.size;
  std::uint64_t from = index.line_feeds[block] & ~low_bits(pos % 64);
  while (from == 0) {
    if (++block == index.line_feeds.size()) return index.size;
    from = index.line_feeds[block];
  }
  return 64 * block + static_cast<std::size_t>(std::countr_zero(from)) + 1;
}

std::size_t count_line_feeds(const ChunkIndex& index, std::size_t begin, std::size_t end) {
  // The line feeds before `pos`.
  const auto rank = [&index](std::size_t pos) {
    const std::size_t block = pos / 64;
    const std::size_t before = index.line_feeds_before[block];
    return pos % 64 == 0 ? before : before + count_bits(index.line_feeds[block] & low_bits(pos % 64));
  };
  return begin >= end ? 0 : rank(end) - rank(begin);
}

std::optional<std::size_t> first_word(const ChunkIndex& index, std::size_t begin,
                                      std::size_t end) {
  for (std::size_t block = begin / 64; 64 * block < end; ++block) {
    std::uint64_t words = index.words[block];
    if (block == begin / 64) words &= ~low_bits(begin % 64);
    if (words == 0) continue;
    const std::size_t pos = 64 * block + static_cast<std::size_t>(std::countr_zero(words));
    if (pos < end) return pos;
    break;
  }
  return std::nullopt;
}

}  // namespace tx8conv
