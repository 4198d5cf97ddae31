// The command-word scanner: walks one line, recognises the TX8 words the conversion
// cares about and hands each to its rewrite rule, which works on the line in place.
//
// A word matches at a position when its text (or its alternative) stands there and the
// next character is not a decimal digit; the first entry of the table that matches wins.
// The line is a growable string, so no rule can write past it; a line that a feeding
// subroutine map would grow without end is stopped at kMaxLineLength.
#ifndef TX8CONV_ENGINE_SCANNER_H_
#define TX8CONV_ENGINE_SCANNER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_context.h"
#include "engine/line_text.h"
#include "engine/number.h"
#include "engine/run_state.h"
#include "engine/word_table.h"

namespace tx8conv {

// Small enough, with its position, to be passed in two registers.
struct WordMatch {
  CommandCode code;
  std::uint32_t length;  // of the word or alternative that matched
};

// The first table entry that matches at `pos`, or nullopt.
std::optional<WordMatch> match_word(std::string_view line, std::size_t pos);

// A recognised word and where it begins.
struct FoundWord {
  std::size_t pos;
  WordMatch match;
};

// The first word at or after `pos`, or nullopt when there is none.
std::optional<FoundWord> find_word(std::string_view line, std::size_t pos);

namespace scanner_detail {

// Every word is one letter and up to two digits, and it matches only where no further
// digit follows. So the letter and the whole digit run after it decide the match, at most
// one entry can match at a position, and the table can be indexed by letter and digits
// instead of being compared entry by entry at every character.
inline constexpr std::size_t kDigitSlots = 1 + 10 + 100;  // no digit, one digit, two digits
inline constexpr std::size_t kNoSlot = kDigitSlots;       // more digits than any word has: no word
inline constexpr std::uint8_t kNoWordRow = 4;             // the row of every other byte: no word

// The slot of a digit run of `count` digits with the value `value`.
constexpr std::size_t digit_slot(std::size_t count, std::size_t value) {
  return count == 0 ? 0 : count == 1 ? 1 + value : 11 + value;
}

// An entry holds the word's code above the length of the matched text, which takes the
// two lowest bits; 0 means no word.
inline constexpr int kEntryCodeShift = 2;
inline constexpr std::uint16_t kEntryLengthBits = 3;

// The entries by cell: row * kRowSize + slot.
inline constexpr std::size_t kRowSize = kDigitSlots + 1;

struct WordIndex {
  std::array<std::uint8_t, 256> letter_row{};
  std::array<std::uint16_t, (kNoWordRow + 1) * kRowSize> entries{};
};

constexpr WordIndex make_word_index() {
  WordIndex index;
  index.letter_row.fill(kNoWordRow);
  std::uint8_t rows = 0;
  for (const CommandWord& command : kCommandWordTable) {
    for (std::string_view word : {command.word, command.alternative}) {
      if (word.empty()) continue;
      std::uint8_t& row = index.letter_row[static_cast<unsigned char>(word[0])];
      if (row == kNoWordRow) row = rows++;
      std::size_t value = 0;
      for (char c : word.substr(1)) value = value * 10 + static_cast<std::size_t>(c - '0');
      std::uint16_t& entry = index.entries[row * kRowSize + digit_slot(word.size() - 1, value)];
      if (entry == 0)  // the first entry wins
        entry = static_cast<std::uint16_t>(static_cast<int>(command.code) << kEntryCodeShift |
                                           static_cast<int>(word.size()));
    }
  }
  return index;
}

inline constexpr WordIndex kWordIndex = make_word_index();

}  // namespace scanner_detail

// The cell of scanner_detail::kWordIndex.entries that holds the word beginning at `bytes`:
// the letter and the digit run after it decide. The three bytes after the letter must be
// readable; a byte that is no digit ends the run as the end of a line does, so a line's
// body that a carriage return or line feed follows reads as the line itself (match_word
// reads a line so). Takes no branch on the bytes: the chunk index asks at every letter.
inline std::size_t word_cell_at(const char* bytes) {
  using namespace scanner_detail;
  const auto value = [bytes](int i) { return static_cast<std::size_t>(bytes[i] - '0') & 0xff; };
  const std::size_t first = value(1), second = value(2), third = value(3);
  // Each choice is made with masks, which a compiler cannot turn into a branch that the
  // random digits of a program would mispredict.
  const auto choose = [](bool condition, std::size_t if_true, std::size_t if_false) {
    const std::size_t all = std::size_t{0} - condition;
    return (if_true & all) | (if_false & ~all);
  };
  const std::size_t two_digits = choose(third < 10, kNoSlot, digit_slot(2, first * 10 + second));
  const std::size_t one_digit = choose(second < 10, two_digits, digit_slot(1, first));
  const std::size_t slot = choose(first < 10, one_digit, digit_slot(0, 0));
  return kWordIndex.letter_row[static_cast<unsigned char>(bytes[0])] * kRowSize + slot;
}

// The match that a nonzero entry of scanner_detail::kWordIndex stands for.
inline WordMatch word_of_entry(std::uint16_t entry) {
  using namespace scanner_detail;
  return WordMatch{static_cast<CommandCode>(entry >> kEntryCodeShift),
                   static_cast<std::uint32_t>(entry & kEntryLengthBits)};
}

// The match that an entry of scanner_detail::kWordIndex stands for.
inline std::optional<WordMatch> match_of_entry(std::uint16_t entry) {
  if (entry == 0) return std::nullopt;
  return word_of_entry(entry);
}

// The word that begins at `bytes`, read as word_cell_at reads it.
inline std::optional<WordMatch> word_at(const char* bytes) {
  return match_of_entry(scanner_detail::kWordIndex.entries[word_cell_at(bytes)]);
}

// word_at where a word is known to begin, such as where the chunk index found one: the
// match without the test whether there is one.
inline WordMatch known_word_at(const char* bytes) {
  return word_of_entry(scanner_detail::kWordIndex.entries[word_cell_at(bytes)]);
}

// Converts one line: begins it (see ConversionState), finds its first word and runs the rule
// of every recognised word. The caller ends the line when the scan is kHandled.
ScanStatus scan_line(LineText& line, LineContext& context);

// scan_line for a line whose first word the caller has already found.
ScanStatus scan_line_from(LineText& line, LineContext& context, FoundWord first);

// scan_line for a piece held as a string with its line feed, if any, at the end, as the plain
// conversion and the tests hold it: the piece becomes its converted text and line end.
ScanStatus scan_line(std::string& piece, LineContext& context);

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_SCANNER_H_
