// The byte classifier of the instruction sets that compare many bytes at once, written once
// over a set's primitives (engine-internal). An instruction set's file includes this inside
// its target region and instantiates CompareClassifier with a type that provides:
//   kLanes                          the bytes of one register (16, 32 or 64)
//   Bytes load(const char*)         kLanes bytes, which may lie anywhere in memory
//   Bytes splat(std::uint8_t)       the byte in every lane
//   Lanes equal(Bytes, Bytes)       which lanes are equal
//   Lanes at_most(Bytes, Bytes)     which lanes are at most the other's, unsigned
//   Bytes add(Bytes, Bytes), sub(Bytes, Bytes)   lane by lane, wrapping
//   Bytes select(Lanes, Bytes if_set, Bytes if_clear)
//   Lanes none()                    no lane
//   std::uint64_t bits(Lanes)       the lanes as a mask of kLanes bits
// Lanes combine with & and |. What is compared comes from word_classes.h and the stops of
// the rules, at compile time; nothing here names a word or a letter.
#ifndef TX8CONV_ENGINE_SIMD_COMPARE_CLASSIFIER_H_
#define TX8CONV_ENGINE_SIMD_COMPARE_CLASSIFIER_H_

#include <utility>

#include "engine/simd/word_classes.h"

namespace tx8conv::block_index {

template <class Simd>
struct CompareClassifier {
  using Bytes = decltype(Simd::load(nullptr));
  using Lanes = decltype(Simd::none());

  // The slot (see word_classes.h) of the digit run after every byte of `at`.
  [[gnu::always_inline]] static Bytes digit_slots(const char* at) {
    const Bytes zero = Simd::splat('0'), nine = Simd::splat(9);
    const Bytes first = Simd::sub(Simd::load(at + 1), zero);
    const Bytes second = Simd::sub(Simd::load(at + 2), zero);
    const Lanes one_digit = Simd::at_most(first, nine);
    const Lanes two_digits = one_digit & Simd::at_most(second, nine);
    const Lanes long_run = two_digits & Simd::at_most(Simd::sub(Simd::load(at + 3), zero), nine);
    const Bytes twice = Simd::add(first, first);
    const Bytes eight_times = Simd::add(Simd::add(twice, twice), Simd::add(twice, twice));
    const Bytes two_digit_value = Simd::add(Simd::add(eight_times, twice), second);
    Bytes slot = Simd::select(two_digits, two_digit_value, first);
    slot = Simd::select(one_digit, slot, Simd::splat(word_classes::kNoDigits));
    return Simd::select(long_run, Simd::splat(word_classes::kLongRun), slot);
  }

  // The lanes of `text` that hold the letter of the range at `kRange` of the word ranges,
  // with a digit run whose slot lies in the range.
  template <std::size_t kRange>
  [[gnu::always_inline]] static Lanes in_range(Bytes text, Bytes slot) {
    constexpr word_classes::WordRange r = word_classes::kWordRanges[kRange];
    const Lanes letter = Simd::equal(text, Simd::splat(static_cast<std::uint8_t>(r.letter)));
    if constexpr (r.low == r.high) return letter & Simd::equal(slot, Simd::splat(r.low));
    return letter & Simd::at_most(Simd::sub(slot, Simd::splat(r.low)),
                                  Simd::splat(static_cast<std::uint8_t>(r.high - r.low)));
  }

  // The lanes of `text` that hold one of `kLetters`.
  template <const auto& kLetters>
  [[gnu::always_inline]] static Lanes any_of(Bytes text) {
    return [&]<std::size_t... kIndex>(std::index_sequence<kIndex...>) {
      return (Simd::none() | ... |
              Simd::equal(text, Simd::splat(static_cast<std::uint8_t>(kLetters[kIndex]))));
    }
    (std::make_index_sequence<kLetters.size()>());
  }

  // The lanes of each class of words (a plain array: a register type loses its alignment
  // as a template argument).
  struct ClassLanes {
    Lanes of[word_classes::kClasses];
  };

  // The words of every class in `text`, whose digit runs have the slots `slot`.
  [[gnu::always_inline]] static ClassLanes words(Bytes text, Bytes slot) {
    ClassLanes classes;
    for (Lanes& lanes : classes.of) lanes = Simd::none();
    [&]<std::size_t... kIndex>(std::index_sequence<kIndex...>) {
      ((classes.of[word_classes::kWordRanges[kIndex].word_class] =
            classes.of[word_classes::kWordRanges[kIndex].word_class] |
            in_range<kIndex>(text, slot)),
       ...);
    }
    (std::make_index_sequence<word_classes::kRangeCount>());
    return classes;
  }

  // The stops of every rule that acts to the line's end.
  [[gnu::always_inline]] static void add_stops(Bytes text, int shift, BlockClasses& m) {
    [&]<std::size_t... kRule>(std::index_sequence<kRule...>) {
      ((m.line_end_stops[kRule] |= Simd::bits(any_of<kStopsOf<line_end_rule(kRule)>>(text))
                                   << shift),
       ...);
    }
    (std::make_index_sequence<kLineEndRules>());
  }

  [[gnu::always_inline]] static BlockClasses classify_block(const char* bytes) {
    BlockClasses m;
    for (int part = 0; part < 64 / Simd::kLanes; ++part) {
      const char* at = bytes + Simd::kLanes * part;
      const int shift = Simd::kLanes * part;
      const Bytes text = Simd::load(at);
      const ClassLanes classes = words(text, digit_slots(at));
      m.line_feeds |= Simd::bits(Simd::equal(text, Simd::splat('\n'))) << shift;
      m.carriage_returns |= Simd::bits(Simd::equal(text, Simd::splat('\r'))) << shift;
      m.always_acts |= Simd::bits(classes.of[word_classes::kAlwaysActs]) << shift;
      m.when_removing |= Simd::bits(classes.of[word_classes::kWhenRemoving]) << shift;
      for (std::size_t rule = 0; rule < kLineEndRules; ++rule)
        m.line_end_words[rule] |= Simd::bits(classes.of[word_classes::kLineEndBase + rule])
                                  << shift;
      add_stops(text, shift, m);
    }
    return m;
  }
};

}  // namespace tx8conv::block_index

#endif  // TX8CONV_ENGINE_SIMD_COMPARE_CLASSIFIER_H_
