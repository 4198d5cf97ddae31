#include "engine/chunk_index.h"

#include <array>
#include <bit>

#include "engine/byte_stream.h"
#include "engine/scanner.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 and AVX-512 (with VBMI, its byte-wide table lookups) where the processor has them,
// chosen when the program runs. Not on Windows, where the compiler cannot align the stack
// for their registers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define TX8CONV_HAVE_AVX 1
#include <immintrin.h>
#endif

namespace tx8conv {
namespace {

// Where a word's bit goes in the masks of a block.
constexpr std::uint64_t BlockClasses::*word_mask(CommandCode code) {
  switch (code) {
    case CommandCode::kG1:
    case CommandCode::kG9:
    case CommandCode::kA:
      return &BlockClasses::linear_move;
    case CommandCode::kG92:
      return &BlockClasses::p_to_s;
    case CommandCode::kM40:
    case CommandCode::kM41:
      return &BlockClasses::spindle_range;
    default:
      return &BlockClasses::always_acts;
  }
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
  bool after_linear_move = false;       // it holds a G1, G9 or A word
  bool after_p_to_s = false;            // it holds a G92 word
  bool to_convert = false;              // it must be converted
  bool in_pieces = false;               // it holds a carriage return that no line feed follows
  bool carriage_return_at_end = false;  // the byte before the block is a carriage return
  std::size_t length = 0;               // its bytes before the block
  std::size_t line_feeds = 0;           // in the chunk before the block
};

// The bytes after a word of `words`, up to the end of its line, as spread_to_line_end
// carries them from block to block.
std::uint64_t bytes_after(std::uint64_t words, std::uint64_t line_feeds, bool& carry) {
  const bool from_before = carry;
  return (spread_to_line_end(words, line_feeds, carry) & ~line_feeds) << 1 |
         std::uint64_t{from_before};
}

// Indexes the block whose byte classes are `m` into `out`, the block of the index at
// `offset` of the chunk.
void index_block(const BlockClasses& m, bool remove_m40_m41, Carries& carries, IndexedBlock& out,
                 std::size_t offset) {
  const std::uint64_t line_feeds = m.line_feeds;
  const std::uint64_t carriage_returns = m.carriage_returns;

  // G1 words stand in most blocks; G92 words in few, which the test skips.
  const std::uint64_t after_linear_move =
      bytes_after(m.linear_move, line_feeds, carries.after_linear_move);
  const std::uint64_t after_p_to_s = m.p_to_s == 0 && !carries.after_p_to_s
                                         ? 0
                                         : bytes_after(m.p_to_s, line_feeds, carries.after_p_to_s);
  std::uint64_t acting =
      m.always_acts | (after_linear_move & m.linear_move_stops) | (after_p_to_s & m.p_to_s_stops);
  if (remove_m40_m41) acting |= m.spindle_range;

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
  out.words = m.always_acts | m.linear_move | m.p_to_s | m.spindle_range;
  out.lines_in_pieces = in_pieces;
  out.lines_to_convert = (spread_to_line_end(acting, line_feeds, carries.to_convert) & line_feeds) |
                         in_pieces | bare_line_feeds;
}

// The block after the chunk's last, which holds no bytes and begins at `offset`.
IndexedBlock end_block(const Carries& carries, std::size_t offset) {
  IndexedBlock block;
  block.line_feeds_before = carries.line_feeds;
  block.line_start = offset - carries.length;
  return block;
}

// Clears the bits of `m` for the bytes from `owned` on, which lie past the chunk's end.
void leave_out_past(std::size_t owned, BlockClasses& m) {
  const std::uint64_t in_chunk = low_bits(owned);
  for (std::uint64_t BlockClasses::*mask :
       {&BlockClasses::line_feeds, &BlockClasses::carriage_returns,
        &BlockClasses::linear_move_stops, &BlockClasses::p_to_s_stops, &BlockClasses::always_acts,
        &BlockClasses::linear_move, &BlockClasses::p_to_s, &BlockClasses::spindle_range})
    m.*mask &= in_chunk;
}

namespace portable {

// Byte by byte, with the words read from the scanner's table.
[[gnu::always_inline]] inline BlockClasses classify_block(const char* bytes) {
  BlockClasses m;
  for (int i = 0; i < 64; ++i) {
    const char c = bytes[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (c == '\n') m.line_feeds |= bit;
    if (c == '\r') m.carriage_returns |= bit;
    if (c == '(' || c == 'C' || c == 'A') m.linear_move_stops |= bit;
    if (c == '(' || c == 'P') m.p_to_s_stops |= bit;
    if (const std::optional<WordMatch> word = word_at(bytes + i)) m.*word_mask(word->code) |= bit;
  }
  return m;
}
#include "engine/block_loops.inc"

}  // namespace portable

#if defined(__SSE2__)
namespace sse2 {

constexpr int kLanes = 16;
using Bytes = __m128i;
using Lanes = __m128i;
inline Bytes load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
inline Lanes equal(Bytes text, char c) { return _mm_cmpeq_epi8(text, _mm_set1_epi8(c)); }
inline Lanes is_digit(Bytes text) {
  const __m128i above_zero = _mm_sub_epi8(text, _mm_set1_epi8('0'));
  return _mm_cmpeq_epi8(_mm_min_epu8(above_zero, _mm_set1_epi8(9)), above_zero);
}
inline std::uint64_t lane_bits(Lanes lanes) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(lanes));
}
#include "engine/block_classes.inc"
#include "engine/block_loops.inc"

}  // namespace sse2
#endif

#if defined(TX8CONV_HAVE_AVX)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2")
#endif
namespace avx2 {

constexpr int kLanes = 32;
using Bytes = __m256i;
using Lanes = __m256i;
inline Bytes load(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}
inline Lanes equal(Bytes text, char c) { return _mm256_cmpeq_epi8(text, _mm256_set1_epi8(c)); }
inline Lanes is_digit(Bytes text) {
  const __m256i above_zero = _mm256_sub_epi8(text, _mm256_set1_epi8('0'));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(above_zero, _mm256_set1_epi8(9)), above_zero);
}
inline std::uint64_t lane_bits(Lanes lanes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
}
#include "engine/block_classes.inc"
#include "engine/block_loops.inc"

}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vbmi,bmi,bmi2"))), \
                             apply_to = function)
#else
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi,bmi,bmi2")
#endif
namespace avx512 {

// Three byte-wide table lookups classify a block:
// - the text table gives every byte its classes as a character (line feed, carriage
//   return, the rules' stops, 'A') and, for G, L and M, the row of its letter;
// - the digit run after every byte is written as a slot: its one- or two-digit value, or
//   kNoDigits or kLongRun. A two-digit run that begins with 0 names the same word as its
//   second digit alone (G01 and G1, L05 and L5, and neither G00 nor G0), so the two share
//   a slot. The slot table folds the slots at which a word can stand into codes below 32;
//   a letter's row and the code then index the table of the words' classes.
// A word 'A' takes no digits: the text table alone finds it. The tables are made from the
// scanner's word table, and make_tables checks all that they rely on.
constexpr std::uint8_t kNoDigits = 100;
constexpr std::uint8_t kLongRun = 101;  // three digits or more: no word
constexpr std::size_t kCodes = 32;

// The bits of the text table.
constexpr std::uint8_t kLineFeed = 0x01;
constexpr std::uint8_t kCarriageReturn = 0x02;
constexpr std::uint8_t kParenthesis = 0x04;
constexpr std::uint8_t kLetterC = 0x08;
constexpr std::uint8_t kLetterP = 0x10;
constexpr std::uint8_t kRow = 0x60;      // 1, 2 or 3 times kCodes: the row of G, L or M
constexpr std::uint8_t kLetterA = 0x80;  // the sign bit, which one instruction makes a mask
constexpr std::array<char, 3> kRowLetters = {'G', 'L', 'M'};

// The class bits of the word table, one for each word mask of BlockClasses.
constexpr std::array<std::uint64_t BlockClasses::*, 4> kClassMasks = {
    &BlockClasses::always_acts, &BlockClasses::linear_move, &BlockClasses::p_to_s,
    &BlockClasses::spindle_range};

constexpr std::uint8_t class_bit(std::uint64_t BlockClasses::*mask) {
  for (std::size_t bit = 0; bit < kClassMasks.size(); ++bit)
    if (kClassMasks[bit] == mask) return static_cast<std::uint8_t>(1 << bit);
  return 0;
}

// The class bit of the word in the scanner's table at `cell` of the row of `letter`, or 0.
constexpr std::uint8_t class_of_cell(char letter, std::size_t cell) {
  using namespace scanner_detail;
  const std::size_t row = kWordIndex.letter_row[static_cast<unsigned char>(letter)];
  if (row == kNoWordRow) return 0;
  const std::uint16_t entry = kWordIndex.entries[row * kRowSize + cell];
  if (entry == 0) return 0;
  return class_bit(word_mask(static_cast<CommandCode>(entry >> kEntryCodeShift)));
}

// The class bit of the word that `letter` and a digit run of slot `slot` make, or 0.
constexpr std::uint8_t class_at(char letter, std::size_t slot) {
  using namespace scanner_detail;
  return class_of_cell(letter, slot == kNoDigits  ? digit_slot(0, 0)
                               : slot == kLongRun ? kNoSlot
                                                  : digit_slot(2, slot));
}

struct Tables {
  alignas(64) std::array<std::uint8_t, 128> text{};     // by byte, for bytes below 128
  alignas(64) std::array<std::uint8_t, 128> codes{};    // by slot
  alignas(64) std::array<std::uint8_t, 128> classes{};  // by row bits and code
  alignas(64) std::array<std::uint8_t, 64> tens{};      // by the low six bits of a digit
  bool sound = true;                                    // every check below holds
};

constexpr Tables make_tables() {
  using namespace scanner_detail;
  Tables t;
  t.text['\n'] = kLineFeed;
  t.text['\r'] = kCarriageReturn;
  t.text['('] = kParenthesis;
  t.text['C'] = kLetterC;
  t.text['P'] = kLetterP;
  t.text['A'] = kLetterA;
  for (std::size_t row = 0; row < kRowLetters.size(); ++row)
    t.text[static_cast<unsigned char>(kRowLetters[row])] =
        static_cast<std::uint8_t>((row + 1) * kCodes);
  std::size_t codes = 1;  // 0: no word stands at the slot
  for (std::size_t slot = 0; slot <= kLongRun; ++slot) {
    bool word = false;
    for (char letter : kRowLetters) word = word || class_at(letter, slot) != 0;
    if (!word) continue;
    if (codes == kCodes) {
      t.sound = false;
      break;
    }
    t.codes[slot] = static_cast<std::uint8_t>(codes);
    for (std::size_t row = 0; row < kRowLetters.size(); ++row)
      t.classes[(row + 1) * kCodes + codes] = class_at(kRowLetters[row], slot);
    ++codes;
  }
  for (std::size_t digit = 0; digit < 10; ++digit)
    t.tens[('0' + digit) % 64] = static_cast<std::uint8_t>(10 * digit);
  // A one-digit run is read as its two-digit form with a leading 0.
  for (char letter : {'A', 'G', 'L', 'M'})
    for (std::size_t digit = 0; digit < 10; ++digit)
      if (class_of_cell(letter, digit_slot(1, digit)) != class_at(letter, digit)) t.sound = false;
  // The letters of the rows and 'A' are those that begin a word, and 'A' is a word of the
  // linear move only without digits.
  if (kNoWordRow != kRowLetters.size() + 1 || kWordIndex.letter_row['A'] == kNoWordRow)
    t.sound = false;
  for (char letter : kRowLetters)
    if (kWordIndex.letter_row[static_cast<unsigned char>(letter)] == kNoWordRow) t.sound = false;
  for (std::size_t slot = 0; slot <= kLongRun; ++slot) {
    const std::uint8_t expected =
        slot == kNoDigits ? class_bit(&BlockClasses::linear_move) : std::uint8_t{0};
    if (class_at('A', slot) != expected) t.sound = false;
  }
  return t;
}

constexpr Tables kTables = make_tables();
static_assert(kTables.sound);

inline __m512i load(const void* at) { return _mm512_loadu_si512(at); }
// A byte-wide lookup of the 128-byte `table` at the low seven bits of every byte of
// `index`, 0 where `mask` is clear.
inline __m512i look_up(const std::array<std::uint8_t, 128>& table, __m512i index,
                       __mmask64 mask = ~__mmask64{0}) {
  return _mm512_maskz_permutex2var_epi8(mask, load(table.data()), index, load(table.data() + 64));
}
inline __mmask64 test(__m512i bytes, std::uint8_t bits) {
  return _mm512_test_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(bits)));
}

[[gnu::always_inline]] inline BlockClasses classify_block(const char* bytes) {
  const __m512i text = load(bytes);
  const __m512i zero = _mm512_set1_epi8('0'), nine = _mm512_set1_epi8(9);
  const __m512i first = load(bytes + 1);  // the bytes after a letter, where digits may follow
  const __m512i first_digit = _mm512_sub_epi8(first, zero);
  const __m512i second_digit = _mm512_sub_epi8(load(bytes + 2), zero);
  const __mmask64 one_digit = _mm512_cmple_epu8_mask(first_digit, nine);
  const __mmask64 two_digits = one_digit & _mm512_cmple_epu8_mask(second_digit, nine);
  const __mmask64 long_run =
      two_digits & _mm512_cmple_epu8_mask(_mm512_sub_epi8(load(bytes + 3), zero), nine);
  // The slot of the digit run after every byte.
  const __m512i tens = _mm512_maskz_permutexvar_epi8(one_digit, first, load(kTables.tens.data()));
  __m512i slot = _mm512_mask_mov_epi8(_mm512_set1_epi8(kNoDigits), one_digit, first_digit);
  slot = _mm512_mask_add_epi8(slot, two_digits, tens, second_digit);
  slot = _mm512_mask_mov_epi8(slot, long_run, _mm512_set1_epi8(kLongRun));

  const __m512i kinds = look_up(kTables.text, text, ~_mm512_movepi8_mask(text));
  // (kinds & kRow) | codes: the row of the letter, or 0, and the code of the slot.
  const __m512i cells =
      _mm512_ternarylogic_epi32(kinds, _mm512_set1_epi8(kRow), look_up(kTables.codes, slot), 0xea);
  const __m512i classes = look_up(kTables.classes, cells);
  const __mmask64 letter_a = _mm512_movepi8_mask(kinds);
  BlockClasses m;
  for (std::size_t bit = 0; bit < kClassMasks.size(); ++bit)
    m.*kClassMasks[bit] = test(classes, static_cast<std::uint8_t>(1 << bit));
  m.linear_move |= letter_a & ~one_digit;
  m.line_feeds = test(kinds, kLineFeed);
  m.carriage_returns = test(kinds, kCarriageReturn);
  m.linear_move_stops = test(kinds, kParenthesis | kLetterC | kLetterA);
  m.p_to_s_stops = test(kinds, kParenthesis | kLetterP);
  return m;
}
#include "engine/block_loops.inc"

}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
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
#if defined(TX8CONV_HAVE_AVX)
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
             __builtin_cpu_supports("bmi2");
#else
      return false;
#endif
    case ByteClassifier::kAvx512:
#if defined(TX8CONV_HAVE_AVX)
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi") &&
             __builtin_cpu_supports("bmi2");
#else
      return false;
#endif
  }
  return false;
}

ByteClassifier best_classifier() {
  for (ByteClassifier c : {ByteClassifier::kAvx512, ByteClassifier::kAvx2, ByteClassifier::kSse2})
    if (can_classify(c)) return c;
  return ByteClassifier::kPortable;
}

void index_chunk(std::string_view chunk, bool remove_m40_m41, ByteClassifier classifier,
                 ChunkIndex& index) {
  const std::size_t blocks = (chunk.size() + 63) / 64;
  index.size = chunk.size();
  index.blocks.resize(blocks + 1);
  switch (classifier) {
#if defined(TX8CONV_HAVE_AVX)
    case ByteClassifier::kAvx512:
      return avx512::index_blocks(chunk, remove_m40_m41, index);
    case ByteClassifier::kAvx2:
      return avx2::index_blocks(chunk, remove_m40_m41, index);
#endif
#if defined(__SSE2__)
    case ByteClassifier::kSse2:
      return sse2::index_blocks(chunk, remove_m40_m41, index);
#endif
    default:
      return portable::index_blocks(chunk, remove_m40_m41, index);
  }
}

std::vector<BlockClasses> classify_chunk(std::string_view chunk, ByteClassifier classifier) {
  std::vector<BlockClasses> classes((chunk.size() + 63) / 64);
  switch (classifier) {
#if defined(TX8CONV_HAVE_AVX)
    case ByteClassifier::kAvx512:
      avx512::classify_blocks(chunk, classes);
      break;
    case ByteClassifier::kAvx2:
      avx2::classify_blocks(chunk, classes);
      break;
#endif
#if defined(__SSE2__)
    case ByteClassifier::kSse2:
      sse2::classify_blocks(chunk, classes);
      break;
#endif
    default:
      portable::classify_blocks(chunk, classes);
  }
  return classes;
}

}  // namespace tx8conv
