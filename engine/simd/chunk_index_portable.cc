// The portable classifier: byte by byte, with the words read from the scanner's own index and
// the stops from the rules' table. It is what the tests hold the others to.
#include "engine/scanner.h"
#include "engine/simd/block_loops.h"
#include "engine/simd/word_classes.h"

namespace tx8conv::block_index {
namespace {

// The mask of BlockClasses that a word of `word_class` goes into.
std::uint64_t& mask_of(BlockClasses& m, std::size_t word_class) {
  if (word_class == word_classes::kAlwaysActs) return m.always_acts;
  if (word_class == word_classes::kWhenRemoving) return m.when_removing;
  return m.line_end_words[word_class - word_classes::kLineEndBase];
}

// Whether `c` is a stop of the rule at `place` among those that act to the line's end.
template <std::size_t kPlace>
bool is_stop(char c) {
  for (char stop : kStopsOf<line_end_rule(kPlace)>)
    if (c == stop) return true;
  return false;
}

struct PortableClassifier {
  static BlockClasses classify_block(const char* bytes) {
    BlockClasses m;
    for (int i = 0; i < 64; ++i) {
      const char c = bytes[i];
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (c == '\n') m.line_feeds |= bit;
      if (c == '\r') m.carriage_returns |= bit;
      [&]<std::size_t... kPlace>(std::index_sequence<kPlace...>) {
        ((m.line_end_stops[kPlace] |= is_stop<kPlace>(c) ? bit : 0), ...);
      }
      (std::make_index_sequence<kLineEndRules>());
      if (const std::optional<WordMatch> word = word_at(bytes + i))
        mask_of(m, word_classes::class_of(rule_of(word->code))) |= bit;
    }
    return m;
  }
};

}  // namespace

BlockLoops portable_loops() { return loops_of<PortableClassifier>(); }

}  // namespace tx8conv::block_index
