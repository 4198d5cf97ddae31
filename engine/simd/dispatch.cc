/*
 * Picks a byte classifier and runs its block loops over a chunk. can_classify checks what the
 * build includes and, for the AVX sets, what the running processor reports. chosen_classifier
 * tries AVX-512, then AVX2, then SSE2, and caches the first that passes. chosen_loops caches that
 * classifier's loops. index_chunk sizes the index before the loops fill it, while classify_chunk
 * classifies the blocks without indexing them.
 */
#include "engine/chunk_index.h"

#include "engine/simd/block_index.h"
#include "engine/simd/target_region.h"

namespace tx8conv {
namespace {

using block_index::BlockLoops;

BlockLoops loops_for(ByteClassifier classifier) {
  switch (classifier) {
    case ByteClassifier::kPortable:
      break;
    case ByteClassifier::kSse2:
      return block_index::sse2_loops();
    case ByteClassifier::kAvx2:
      return block_index::avx2_loops();
    case ByteClassifier::kAvx512:
      return block_index::avx512_loops();
  }
  // kPortable, and any value outside the enumeration, get the portable loops.
  return block_index::portable_loops();
}

// The loops of the chosen classifier, looked up once for the process.
const BlockLoops& chosen_loops() {
  // The function-local static is initialised once, on first call, even with several threads.
  static const BlockLoops loops = loops_for(chosen_classifier());
  return loops;
}

void prepare(std::string_view chunk, ChunkIndex& index) {
  index.size = chunk.size();
  // One entry is made for each 64-byte block, rounded up, plus one for end_block. For example, 130
  // bytes give 3 blocks and 4 entries.
  index.blocks.resize((chunk.size() + 63) / 64 + 1);
}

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
      // __builtin_cpu_supports asks the running processor, so a build with AVX code still refuses
      // it on a processor without it.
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

ByteClassifier chosen_classifier() {
  // The widest set that passes is taken, and SSE2 comes before the portable fallback.
  static const ByteClassifier chosen = [] {
    for (ByteClassifier c : {ByteClassifier::kAvx512, ByteClassifier::kAvx2, ByteClassifier::kSse2})
      if (can_classify(c)) return c;
    return ByteClassifier::kPortable;
  }();
  return chosen;
}

std::string_view classifier_name(ByteClassifier classifier) {
  switch (classifier) {
    case ByteClassifier::kPortable:
      return "portable";
    case ByteClassifier::kSse2:
      return "SSE2";
    case ByteClassifier::kAvx2:
      return "AVX2";
    case ByteClassifier::kAvx512:
      return "AVX-512";
  }
  return "";
}

void index_chunk(std::string_view chunk, bool remove_m40_m41, ChunkIndex& index) {
  prepare(chunk, index);
  // prepare must run first, because index_blocks writes through index.blocks.data() up to the
  // block count and one past it.
  chosen_loops().index_blocks(chunk, remove_m40_m41, index);
}

void index_chunk(std::string_view chunk, bool remove_m40_m41, ByteClassifier classifier,
                 ChunkIndex& index) {
  prepare(chunk, index);
  loops_for(classifier).index_blocks(chunk, remove_m40_m41, index);
}

std::vector<BlockClasses> classify_chunk(std::string_view chunk, ByteClassifier classifier) {
  // Unlike prepare, this holds no extra end block, only one entry for each block, rounded up.
  std::vector<BlockClasses> classes((chunk.size() + 63) / 64);
  loops_for(classifier).classify_blocks(chunk, classes);
  return classes;
}

}  // namespace tx8conv
