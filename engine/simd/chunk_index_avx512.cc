// The classifier of AVX-512 (F, BW and VBMI, its byte-wide table lookups): a whole block of
// 64 bytes at a time, where the processor has it. Four lookups in the tables that
// word_classes.h generates classify a block: a byte's kinds (with its letter's row), ten
// times the first digit after it, the code of the digit run, and the classes of the word
// that the row and the code make.
#include "engine/simd/block_index.h"
#include "engine/simd/target_region.h"

#if defined(TX8CONV_HAVE_AVX)
#include <immintrin.h>

#include "engine/simd/word_classes.h"

TX8CONV_BEGIN_TARGET("avx512f,avx512bw,avx512vbmi,bmi,bmi2")
#include "engine/simd/block_loops.h"

namespace tx8conv::block_index {
namespace {

using namespace word_classes;

__m512i load(const void* at) { return _mm512_loadu_si512(at); }

// A byte-wide lookup of the 128-byte `table` at the low seven bits of every byte of `index`,
// 0 where `lanes` is clear.
__m512i look_up(const std::array<std::uint8_t, 128>& table, __m512i index,
                __mmask64 lanes = ~__mmask64{0}) {
  return _mm512_maskz_permutex2var_epi8(lanes, load(table.data()), index, load(table.data() + 64));
}

__mmask64 test(__m512i bytes, std::uint8_t bits) {
  return _mm512_test_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(bits)));
}

struct Avx512Classifier {
  [[gnu::always_inline]] static BlockClasses classify_block(const char* bytes) {
    const __m512i text = load(bytes);
    const __m512i zero = _mm512_set1_epi8('0'), nine = _mm512_set1_epi8(9);
    const __m512i first_byte = load(bytes + 1);
    const __m512i first = _mm512_sub_epi8(first_byte, zero);
    const __m512i second = _mm512_sub_epi8(load(bytes + 2), zero);
    const __mmask64 one_digit = _mm512_cmple_epu8_mask(first, nine);
    const __mmask64 two_digits = one_digit & _mm512_cmple_epu8_mask(second, nine);
    const __mmask64 long_run =
        two_digits & _mm512_cmple_epu8_mask(_mm512_sub_epi8(load(bytes + 3), zero), nine);
    // The slot of the digit run after every byte.
    const __m512i tens =
        _mm512_maskz_permutexvar_epi8(two_digits, first_byte, load(kLookupTables.tens.data()));
    __m512i slot = _mm512_mask_mov_epi8(_mm512_set1_epi8(kNoDigits), one_digit, first);
    slot = _mm512_mask_add_epi8(slot, two_digits, tens, second);
    slot = _mm512_mask_mov_epi8(slot, long_run, _mm512_set1_epi8(kLongRun));

    const __mmask64 ascii = ~_mm512_movepi8_mask(text);
    const __m512i kinds = look_up(kLookupTables.kinds, text, ascii);
    const __m512i rows = _mm512_and_si512(_mm512_srli_epi16(kinds, kRowShift),
                                          _mm512_set1_epi8((1 << (8 - kRowShift)) - 1));
    const __m512i cells = _mm512_add_epi8(look_up(kLookupTables.codes, slot), rows);
    // Where no word stands, the code is 0 and the cell that of a row alone, which has none.
    const __m512i classes = look_up(kLookupTables.classes, cells);
    BlockClasses m;
    m.line_feeds = test(kinds, kLineFeedBit);
    m.carriage_returns = test(kinds, kCarriageReturnBit);
    m.always_acts = test(classes, 1 << kAlwaysActs);
    m.when_removing = test(classes, 1 << kWhenRemoving);
    for (std::size_t rule = 0; rule < kLineEndRules; ++rule) {
      m.line_end_words[rule] = test(classes, static_cast<std::uint8_t>(1 << (kLineEndBase + rule)));
      m.line_end_stops[rule] = test(kinds, stop_bit(rule));
    }
    return m;
  }
};

}  // namespace

BlockLoops avx512_loops() { return loops_of<Avx512Classifier>(); }

}  // namespace tx8conv::block_index
TX8CONV_END_TARGET

#else

namespace tx8conv::block_index {
BlockLoops avx512_loops() { return portable_loops(); }
}  // namespace tx8conv::block_index

#endif
