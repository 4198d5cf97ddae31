// The classifier of AVX2: 32 bytes at a time, where the processor has it.
#include "engine/simd/block_index.h"
#include "engine/simd/target_region.h"

#if defined(TX8CONV_HAVE_AVX)
#include <immintrin.h>

#include "engine/simd/word_classes.h"

// The loops and classifier included below are compiled for AVX2 with BMI and BMI2, so they must
// run only where the processor has these.
TX8CONV_BEGIN_TARGET("avx2,bmi,bmi2")
#include "engine/simd/block_loops.h"
#include "engine/simd/compare_classifier.h"

namespace tx8conv::block_index {
namespace {

struct Avx2 {
  static constexpr int kLanes = 32;
  static __m256i load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  static __m256i splat(std::uint8_t byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
  static __m256i equal(__m256i a, __m256i b) { return _mm256_cmpeq_epi8(a, b); }
  // AVX2 has no unsigned byte comparison, so a <= b is read as min(a, b) == a. For a = 200 and b =
  // 9 the minimum is 9, which is not a, so the lane is clear.
  static __m256i at_most(__m256i a, __m256i b) {
    return _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), a);
  }
  static __m256i add(__m256i a, __m256i b) { return _mm256_add_epi8(a, b); }
  static __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi8(a, b); }
  // blendv takes a byte from its second operand where the mask's top bit is set. Comparison lanes
  // are all ones or all zeros, so the operands are swapped to pick if_set there.
  static __m256i select(__m256i lanes, __m256i if_set, __m256i if_clear) {
    return _mm256_blendv_epi8(if_clear, if_set, lanes);
  }
  static __m256i none() { return _mm256_setzero_si256(); }
  static std::uint64_t bits(__m256i lanes) {
    // Casting through uint32_t keeps lane 31's sign from filling the upper 32 bits of the mask.
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
  }
};

}  // namespace

BlockLoops avx2_loops() { return loops_of<CompareClassifier<Avx2>>(); }

}  // namespace tx8conv::block_index
TX8CONV_END_TARGET

#else

namespace tx8conv::block_index {
// Without AVX in this build, the AVX2 loops are the portable ones.
BlockLoops avx2_loops() { return portable_loops(); }
}  // namespace tx8conv::block_index

#endif
