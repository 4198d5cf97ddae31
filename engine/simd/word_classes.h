// What the byte classifiers of the chunk index look for, generated at compile time from the
// tables of engine/word_table.h and the scanner's word index, with the checks that they
// agree (engine-internal).
//
// A word is a letter and the run of digits after it. The classifiers read the run as a
// slot: its value for one or two digits, kNoDigits or kLongRun. A two-digit run that begins
// with 0 names the same word as its second digit alone (G01 and G1, L05 and L5), so both
// read as that digit, which the checks below hold the tables to. The words of each class are
// then a few ranges of slots for each letter.
#ifndef TX8CONV_ENGINE_SIMD_WORD_CLASSES_H_
#define TX8CONV_ENGINE_SIMD_WORD_CLASSES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/chunk_index.h"
#include "engine/scanner.h"
#include "engine/word_table.h"

namespace tx8conv::word_classes {

inline constexpr std::uint8_t kNoDigits = 100;
inline constexpr std::uint8_t kLongRun = 101;  // three digits or more: no word

// The class of a word by what its rule does, which picks its mask in BlockClasses.
inline constexpr std::size_t kAlwaysActs = 0;
inline constexpr std::size_t kWhenRemoving = 1;
inline constexpr std::size_t kLineEndBase = 2;  // + the rule's place among the line-end rules
inline constexpr std::size_t kClasses = kLineEndBase + kLineEndRules;
inline constexpr std::uint8_t kNoWord = 0xff;

constexpr std::uint8_t class_of(Rule rule) {
  switch (reach_of(rule).reach) {
    case Reach::kAlways:
      return kAlwaysActs;
    case Reach::kWhenRemoving:
      return kWhenRemoving;
    case Reach::kToLineEnd:
      return static_cast<std::uint8_t>(kLineEndBase + line_end_place(rule));
  }
  return kNoWord;
}

// The class of the word that `letter` and the digits of `cell` (a cell of the scanner's word
// index row) make, or kNoWord.
constexpr std::uint8_t class_of_cell(char letter, std::size_t cell) {
  using namespace scanner_detail;
  const std::size_t row = kWordIndex.letter_row[static_cast<unsigned char>(letter)];
  if (row == kNoWordRow) return kNoWord;
  const std::uint16_t entry = kWordIndex.entries[row * kRowSize + cell];
  if (entry == 0) return kNoWord;
  return class_of(rule_of(static_cast<CommandCode>(entry >> kEntryCodeShift)));
}

// The class of the word that `letter` and a run of slot `slot` make, or kNoWord.
constexpr std::uint8_t class_at(char letter, std::size_t slot) {
  using namespace scanner_detail;
  return class_of_cell(letter, slot == kNoDigits  ? digit_slot(0, 0)
                               : slot == kLongRun ? kNoSlot
                                                  : digit_slot(2, slot));
}

// The words of one class for one letter: the slots from `low` to `high`.
struct WordRange {
  char letter;
  std::uint8_t word_class;
  std::uint8_t low;
  std::uint8_t high;
};

// The ranges of every letter, as many as fit a generous room.
struct CollectedRanges {
  std::array<WordRange, 256> ranges{};
  std::size_t count = 0;
};

constexpr CollectedRanges collect_ranges() {
  CollectedRanges c;
  for (char letter : kWordLetters) {
    for (std::size_t slot = 0; slot <= kLongRun; ++slot) {
      const std::uint8_t word_class = class_at(letter, slot);
      if (word_class == kNoWord) continue;
      WordRange* last = c.count > 0 ? &c.ranges[c.count - 1] : nullptr;
      if (last && last->letter == letter && last->word_class == word_class &&
          last->high + 1u == slot) {
        ++last->high;
        continue;
      }
      if (c.count == c.ranges.size()) return {};  // no room: the check below fails
      c.ranges[c.count++] = {letter, word_class, static_cast<std::uint8_t>(slot),
                             static_cast<std::uint8_t>(slot)};
    }
  }
  return c;
}

inline constexpr CollectedRanges kCollected = collect_ranges();
inline constexpr std::size_t kRangeCount = kCollected.count;

// Every word of the table as ranges of slots, in the order of the letters.
inline constexpr std::array<WordRange, kRangeCount> kWordRanges = [] {
  std::array<WordRange, kRangeCount> ranges{};
  for (std::size_t i = 0; i < kRangeCount; ++i) ranges[i] = kCollected.ranges[i];
  return ranges;
}();

// The slot of the run `digits` (up to three bytes, as read after a letter), as the
// classifiers compute it.
constexpr std::uint8_t slot_of(std::array<char, 3> digits) {
  const auto digit = [](char c) { return static_cast<std::uint8_t>(c - '0'); };
  const auto is_digit = [&](char c) { return digit(c) <= 9; };
  if (!is_digit(digits[0])) return kNoDigits;
  if (!is_digit(digits[1])) return digit(digits[0]);
  if (!is_digit(digits[2]))
    return static_cast<std::uint8_t>(10 * digit(digits[0]) + digit(digits[1]));
  return kLongRun;
}

// The class that the ranges give `letter` with a run of slot `slot`.
constexpr std::uint8_t class_by_ranges(char letter, std::uint8_t slot) {
  for (const WordRange& r : kWordRanges)
    if (r.letter == letter && slot >= r.low && slot <= r.high) return r.word_class;
  return kNoWord;
}

// The ranges agree with the scanner's table for every letter of a word and every run of up
// to three digits after it (a longer run reads as three), the one-digit runs among them read
// as their two-digit form.
constexpr bool ranges_agree_with_the_table() {
  using namespace scanner_detail;
  for (char letter : kWordLetters) {
    if (class_by_ranges(letter, kNoDigits) != class_of_cell(letter, digit_slot(0, 0))) return false;
    for (char a = '0'; a <= '9'; ++a) {
      const std::size_t one = static_cast<std::size_t>(a - '0');
      if (class_by_ranges(letter, slot_of({a, 'x', 'x'})) !=
          class_of_cell(letter, digit_slot(1, one)))
        return false;
      for (char b = '0'; b <= '9'; ++b) {
        const std::size_t two = 10 * one + static_cast<std::size_t>(b - '0');
        if (class_by_ranges(letter, slot_of({a, b, 'x'})) !=
                class_of_cell(letter, digit_slot(2, two)) ||
            class_by_ranges(letter, slot_of({a, b, '0'})) != kNoWord)
          return false;
      }
    }
  }
  return kRangeCount > 0 && kNoDigits > 99 && kLongRun > 99 && kNoDigits != kLongRun &&
         kClasses < kNoWord;
}
static_assert(ranges_agree_with_the_table(),
              "a one-digit word needs its two-digit form with a leading 0 in the same class");

// Byte-wide lookup tables of 128 entries for the instruction sets that have them: a byte's
// kinds and its letter's row, a slot's code (the slots where some word stands, numbered),
// and the classes of a word by its code and row. Classes are bits here: bit c for class c.
struct LookupTables {
  // By byte below 128: kLineFeedBit, kCarriageReturnBit, the stop bits, and in the bits from
  // kRowShift on the row of a word's letter, 1 + its place, or 0.
  std::array<std::uint8_t, 128> kinds{};
  std::array<std::uint8_t, 128> codes{};    // by slot: code * kRows, 0 where no word stands
  std::array<std::uint8_t, 128> classes{};  // by code * kRows + row
  std::array<std::uint8_t, 64> tens{};      // by the low six bits of a digit: 10 times it
  bool fits = true;                         // the words fit the tables' room
};

inline constexpr std::uint8_t kLineFeedBit = 0x01;
inline constexpr std::uint8_t kCarriageReturnBit = 0x02;
// The stops of the line-end rule at `place`.
constexpr std::uint8_t stop_bit(std::size_t place) {
  return static_cast<std::uint8_t>(0x04 << place);
}
inline constexpr std::size_t kRows = 1 + kWordLetters.size();
inline constexpr int kRowShift = 5;

constexpr LookupTables make_lookup_tables() {
  LookupTables t;
  t.kinds['\n'] = kLineFeedBit;
  t.kinds['\r'] = kCarriageReturnBit;
  [&]<std::size_t... kPlace>(std::index_sequence<kPlace...>) {
    (([&] {
       for (char c : kStopsOf<line_end_rule(kPlace)>)
         t.kinds[static_cast<unsigned char>(c)] |= stop_bit(kPlace);
     }()),
     ...);
  }
  (std::make_index_sequence<kLineEndRules>());
  for (std::size_t place = 0; place < kWordLetters.size(); ++place)
    t.kinds[static_cast<unsigned char>(kWordLetters[place])] |=
        static_cast<std::uint8_t>((1 + place) << kRowShift);
  for (std::size_t digit = 0; digit < 10; ++digit)
    t.tens[('0' + digit) % 64] = static_cast<std::uint8_t>(10 * digit);
  std::size_t codes = 1;  // 0: no word stands at the slot
  for (std::size_t slot = 0; slot <= kLongRun; ++slot) {
    bool word = false;
    for (const WordRange& r : kWordRanges) word = word || (slot >= r.low && slot <= r.high);
    if (!word) continue;
    if (codes * kRows + kRows > t.classes.size()) return {.fits = false};
    t.codes[slot] = static_cast<std::uint8_t>(codes * kRows);
    for (std::size_t place = 0; place < kWordLetters.size(); ++place) {
      const std::uint8_t word_class =
          class_by_ranges(kWordLetters[place], static_cast<std::uint8_t>(slot));
      if (word_class != kNoWord)
        t.classes[codes * kRows + 1 + place] = static_cast<std::uint8_t>(1 << word_class);
    }
    ++codes;
  }
  // Every byte's kinds fit a byte, every letter and stop lies below 128, and every class
  // has a bit.
  // The kinds of a byte fit a byte: the stop bits below the row, every row in the bits above.
  t.fits = t.fits && stop_bit(kLineEndRules - 1) < (1 << kRowShift) &&
           (kRows - 1) < (1u << (8 - kRowShift)) && kClasses <= 8;
  for (char c : kWordLetters) t.fits = t.fits && static_cast<unsigned char>(c) < 128;
  return t;
}

inline constexpr LookupTables kLookupTables = make_lookup_tables();
static_assert(kLookupTables.fits,
              "the words or the rules' stops outgrow the lookup tables: widen their entries");

// The lookup tables give every letter and slot the class that the ranges give.
static_assert([] {
  for (std::size_t place = 0; place < kWordLetters.size(); ++place) {
    for (std::size_t slot = 0; slot <= kLongRun; ++slot) {
      const std::uint8_t expected =
          class_by_ranges(kWordLetters[place], static_cast<std::uint8_t>(slot));
      const std::uint8_t code = kLookupTables.codes[slot];
      const std::uint8_t bits = code == 0 ? 0 : kLookupTables.classes[code + 1 + place];
      if (bits != (expected == kNoWord ? 0 : 1 << expected)) return false;
    }
  }
  return true;
}());

}  // namespace tx8conv::word_classes

#endif  // TX8CONV_ENGINE_SIMD_WORD_CLASSES_H_
