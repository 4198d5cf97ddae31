// The loops over a chunk's blocks, generic over the classifier (engine-internal). An
// instruction set's file includes this inside its target region, so that its classifier is
// compiled into the loops.
#ifndef TX8CONV_ENGINE_SIMD_BLOCK_LOOPS_H_
#define TX8CONV_ENGINE_SIMD_BLOCK_LOOPS_H_

#include "engine/simd/block_index.h"

namespace tx8conv::block_index {

// The byte classes of the blocks of `chunk` by `Classifier` (a type with a static
// classify_block(const char*)), one for each element of `classes`, with the bytes past the
// chunk's end left out.
template <class Classifier>
void classify_blocks(std::string_view chunk, std::vector<BlockClasses>& classes) {
  for (std::size_t block = 0; block < classes.size(); ++block) {
    classes[block] = Classifier::classify_block(chunk.data() + 64 * block);
    if (64 * (block + 1) > chunk.size()) leave_out_past(chunk.size() - 64 * block, classes[block]);
  }
}

// Classifies and indexes every block of `chunk` in one pass; index's blocks have their
// number.
template <class Classifier>
void index_blocks(std::string_view chunk, bool remove_m40_m41, ChunkIndex& index) {
  Carries carries;
  const std::size_t blocks = index.block_count();
  IndexedBlock* const out = index.blocks.data();
  for (std::size_t block = 0; block < blocks; ++block) {
    BlockClasses m = Classifier::classify_block(chunk.data() + 64 * block);
    if (64 * (block + 1) > chunk.size()) leave_out_past(chunk.size() - 64 * block, m);
    index_block(m, remove_m40_m41, carries, out[block], 64 * block);
  }
  out[blocks] = end_block(carries, 64 * blocks);
}

// The two loops of `Classifier`, as the chunk index calls them.
template <class Classifier>
constexpr BlockLoops loops_of() {
  return {&index_blocks<Classifier>, &classify_blocks<Classifier>};
}

}  // namespace tx8conv::block_index

#endif  // TX8CONV_ENGINE_SIMD_BLOCK_LOOPS_H_
