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

#include "engine/number.h"
#include "engine/run_state.h"

namespace tx8conv {

// The integer codes of the recognised words.
enum class CommandCode {
  kG1 = 1,
  kG9 = 9,
  kG22 = 22,
  kG71 = 71,
  kG72 = 72,
  kG73 = 73,
  kG92 = 92,
  kL1 = 101,
  kL2,
  kL3,
  kL4,
  kL5,
  kL6,
  kL7,
  kL8,
  kL9,
  kL10,
  kL11,
  kL12,
  kG59 = 114,
  kM40 = 115,
  kM41 = 116,
  kA = 117,
};

struct CommandWord {
  CommandCode code;
  std::string_view word;
  std::string_view alternative;  // empty: none
};

// The recognised words in the order in which they are tried.
inline constexpr std::array<CommandWord, 23> kCommandWordTable = {{
    {CommandCode::kG1, "G1", "G01"}, {CommandCode::kG9, "G9", "G09"},
    {CommandCode::kG92, "G92", ""},  {CommandCode::kG22, "G22", ""},
    {CommandCode::kG71, "G71", ""},  {CommandCode::kG72, "G72", ""},
    {CommandCode::kG73, "G73", ""},  {CommandCode::kL1, "L1", "L01"},
    {CommandCode::kL2, "L2", "L02"}, {CommandCode::kL3, "L3", "L03"},
    {CommandCode::kL4, "L4", "L04"}, {CommandCode::kL5, "L5", "L05"},
    {CommandCode::kL6, "L6", "L06"}, {CommandCode::kL7, "L7", "L07"},
    {CommandCode::kL8, "L8", "L08"}, {CommandCode::kL9, "L9", "L09"},
    {CommandCode::kL10, "L10", ""},  {CommandCode::kL11, "L11", ""},
    {CommandCode::kL12, "L12", ""},  {CommandCode::kG59, "G59", ""},
    {CommandCode::kM40, "M40", ""},  {CommandCode::kM41, "M41", ""},
    {CommandCode::kA, "A", ""},
}};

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

// The match that an entry of scanner_detail::kWordIndex stands for.
inline std::optional<WordMatch> match_of_entry(std::uint16_t entry) {
  using namespace scanner_detail;
  if (entry == 0) return std::nullopt;
  return WordMatch{static_cast<CommandCode>(entry >> kEntryCodeShift),
                   static_cast<std::uint32_t>(entry & kEntryLengthBits)};
}

// The word that begins at `bytes`, read as word_cell_at reads it.
inline std::optional<WordMatch> word_at(const char* bytes) {
  return match_of_entry(scanner_detail::kWordIndex.entries[word_cell_at(bytes)]);
}

// The position after the parenthesised comment that starts at `pos` (the line's length
// when it is not closed), or `pos` itself when no '(' stands there.
inline std::size_t skip_comment(std::string_view line, std::size_t pos) {
  if (pos >= line.size() || line[pos] != '(') return pos;
  const std::size_t close = line.find(')', pos);
  return close == std::string_view::npos ? line.size() : close + 1;
}

// Finds the replacement of a subroutine number in the run's map.
class SubroutineLookup {
 public:
  virtual ~SubroutineLookup() = default;
  // The replacement text for `digits` (possibly empty digits), or nullopt for none. The text
  // is the lookup's own, not a copy: it stays valid until the lookup is next used or moved
  // on to another state of the map, so the caller uses it at once.
  virtual std::optional<std::string_view> find_replacement(std::string_view digits) = 0;
};

// A subroutine call that the map could not translate.
struct UnmappedCall {
  long line_number;
  std::string digits;
};

// What the rules did to one file, for summaries and warnings.
struct FileStats {
  long lines_changed = 0;
  long cycles_built = 0;
  long calls_mapped = 0;
  long calls_unmapped = 0;
  std::vector<UnmappedCall> unmapped_calls;  // the first kMaxUnmappedCallsKept of them
};
inline constexpr std::size_t kMaxUnmappedCallsKept = 1000;

// A line that grows beyond this has run away (only a map that feeds itself does that).
inline constexpr std::size_t kMaxLineLength = 65536;

// What the rules need beyond the line itself.
struct LineContext {
  RunState& run;
  bool remove_m40_m41 = true;
  SubroutineLookup* subroutines = nullptr;  // null: no subroutine call is mapped
  MissingParameterRequest* responder = nullptr;
  FileStats* stats = nullptr;              // null: nothing is counted
  long line_number = 0;                    // of the input line being scanned, for warnings
  RepeatedValues* cycle_values = nullptr;  // the cycle blocks' values; null: written anew
};

enum class ScanStatus {
  kHandled,          // the line was converted
  kStopped,          // a missing-parameter request ended with an abort flag set
  kRunaway,          // the line outgrew kMaxLineLength
  kSpeedOutOfRange,  // a cut-off cycle's cutting speed does not fit 32 bits
};

// A change of a line that its conversion writes from the line's own bytes: the bytes from
// `begin` to `end` become `replacement`, which the rule that made the edit keeps alive.
struct LineEdit {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string_view replacement;
  bool changes_line = false;  // the line differs from the line as read

  // True when bytes are replaced, not only turned where they stand.
  bool replaces() const { return begin != end || !replacement.empty(); }
};

// Converts one line in place, running the rule of every recognised word.
ScanStatus scan_line(std::string& line, LineContext& context);

// scan_line for a line whose first word the caller has already found.
ScanStatus scan_line_from(std::string& line, LineContext& context, FoundWord first);

// scan_line_from done on the line's own bytes, for a line whose first word is `word`, where
// the scan turns letters into others and replaces one stretch of bytes at most: the rules
// of apply_rule_in_place in rules.h, and a spindle range word that no word follows. Returns
// true with the edit, whose replacement, if any, is written into `room`. Returns false,
// touching neither the line nor the state, where the scan might do more. kSearchPadding
// readable bytes must follow `line`.
bool scan_line_in_place(std::span<char> line, LineContext& context, FoundWord word, LineEdit& edit,
                        std::span<char, kFormatGBufferSize> room);

// True for G71, G72 and G73, the subroutine calls.
inline bool is_subroutine_call(CommandCode code) {
  return code >= CommandCode::kG71 && code <= CommandCode::kG73;
}

// scan_line_from for the body of a line (its line feed left off) whose first word `word` is
// a subroutine call, where the call rule maps one number at most (see
// apply_single_call_rule): returns the edit, the line's state set as after a scan. Returns
// nullopt, touching neither the line's state nor the counts, for every other such line.
// kSearchPadding readable bytes must follow `body`.
std::optional<LineEdit> scan_call_line(std::string_view body, LineContext& context, FoundWord word);

// True when the rule of `code` only reads the line (it may mark the line to be put in
// parentheses): G59 and the parameter words.
inline bool rule_only_reads(CommandCode code) {
  return code == CommandCode::kG59 || (code >= CommandCode::kL1 && code <= CommandCode::kL12);
}

// scan_line_from for a line whose only word is `word`, whose rule only reads the line:
// the line needs no copy, since nothing changes it.
void scan_line_read_only(std::string_view line, LineContext& context, FoundWord word);

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_SCANNER_H_
