// The classifier of SSE2, which every x86-64 processor has: 16 bytes at a time.
#include "engine/simd/block_index.h"
#include "engine/simd/target_region.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "engine/simd/block_loops.h"
#include "engine/simd/compare_classifier.h"

namespace tx8conv::block_index {
namespace {

struct Sse2 {
  static constexpr int kLanes = 16;
  static __m128i load(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  static __m128i splat(std::uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
  // SSE2 also lacks an unsigned byte comparison, so min(a, b) == a stands for a <= b.
  static __m128i at_most(__m128i a, __m128i b) { return _mm_cmpeq_epi8(_mm_min_epu8(a, b), a); }
  static __m128i add(__m128i a, __m128i b) { return _mm_add_epi8(a, b); }
  static __m128i sub(__m128i a, __m128i b) { return _mm_sub_epi8(a, b); }
  static __m128i select(__m128i lanes, __m128i if_set, __m128i if_clear) {
    // SSE2 has no blend, so the bytes are chosen by and, andnot and or. This works only because
    // comparison lanes are all ones or all zeros.
    return _mm_or_si128(_mm_and_si128(lanes, if_set), _mm_andnot_si128(lanes, if_clear));
  }
  static __m128i none() { return _mm_setzero_si128(); }
  static std::uint64_t bits(__m128i lanes) {
    // The movemask holds 16 bits, and the cast through uint16_t keeps the upper bits of the result
    // zero.
    return static_cast<std::uint16_t>(_mm_movemask_epi8(lanes));
  }
};

}  // namespace

// The compare classifier runs four 16-byte parts for each 64-byte block.
BlockLoops sse2_loops() { return loops_of<CompareClassifier<Sse2>>(); }

}  // namespace tx8conv::block_index

#else

namespace tx8conv::block_index {
// Without SSE2 in this build, the SSE2 loops are the portable ones.
BlockLoops sse2_loops() { return portable_loops(); }
}  // namespace tx8conv::block_index

#endif
