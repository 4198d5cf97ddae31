#include "engine/scanner.h"

#include <bit>

#include "engine/byte_search.h"
#include "engine/rules.h"

namespace tx8conv {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Every word is one letter and up to two digits, and it matches only where no further
// digit follows. So the letter and the whole digit run after it decide the match, at most
// one entry can match at a position, and the table can be indexed by letter and digits
// instead of being compared entry by entry at every character.
constexpr std::size_t kDigitSlots = 1 + 10 + 100;  // no digit, one digit, two digits

// The slot of a digit run of `count` digits with the value `value`.
constexpr std::size_t digit_slot(std::size_t count, std::size_t value) {
  return count == 0 ? 0 : count == 1 ? 1 + value : 11 + value;
}

struct WordIndex {
  std::array<int, 256> letter_row{};  // -1: no word begins with the letter
  std::array<std::array<std::optional<WordMatch>, kDigitSlots>, 4> matches{};
};

constexpr WordIndex make_word_index() {
  WordIndex index;
  index.letter_row.fill(-1);
  int rows = 0;
  for (const CommandWord& entry : kCommandWordTable) {
    for (std::string_view word : {entry.word, entry.alternative}) {
      if (word.empty()) continue;
      int& row = index.letter_row[static_cast<unsigned char>(word[0])];
      if (row < 0) row = rows++;
      std::size_t value = 0;
      for (char c : word.substr(1)) value = value * 10 + static_cast<std::size_t>(c - '0');
      auto& slot = index.matches[row][digit_slot(word.size() - 1, value)];
      if (!slot) slot = WordMatch{entry.code, word.size()};  // the first entry wins
    }
  }
  return index;
}

constexpr WordIndex kWordIndex = make_word_index();

// The letters that begin a word, which find_command_word and word_letter_mask_64 look for.
static_assert([] {
  std::array<bool, 256> letters{};
  for (char c : {'A', 'G', 'L', 'M'}) letters[static_cast<unsigned char>(c)] = true;
  for (int c = 0; c < 256; ++c)
    if (letters[c] != (kWordIndex.letter_row[c] >= 0)) return false;
  return true;
}());

}  // namespace

std::optional<WordMatch> match_word(std::string_view line, std::size_t pos) {
  if (pos >= line.size()) return {};
  const int row = kWordIndex.letter_row[static_cast<unsigned char>(line[pos])];
  if (row < 0) return {};
  const auto& matches = kWordIndex.matches[static_cast<std::size_t>(row)];
  // The value of the digit at `i`, or -1 when no digit stands there.
  const auto digit = [line](std::size_t i) {
    return i < line.size() && is_digit(line[i]) ? line[i] - '0' : -1;
  };
  const int first = digit(pos + 1);
  if (first < 0) return matches[digit_slot(0, 0)];
  const int second = digit(pos + 2);
  if (second < 0) return matches[digit_slot(1, static_cast<std::size_t>(first))];
  if (digit(pos + 3) >= 0) return {};  // more digits than any word has
  return matches[digit_slot(2, static_cast<std::size_t>(first * 10 + second))];
}

namespace {

ScanStatus run_rule(CommandCode code, std::string& line, std::size_t& pos, std::size_t start,
                    LineContext& context) {
  switch (code) {
    case CommandCode::kG1:
    case CommandCode::kG9:
    case CommandCode::kA:
      apply_linear_move_rule(line, pos, context.run.flags);
      return ScanStatus::kHandled;
    case CommandCode::kG92:
      apply_p_to_s_rule(line, pos);
      return ScanStatus::kHandled;
    case CommandCode::kM40:
    case CommandCode::kM41:
      apply_spindle_range_rule(line, pos, start, context.remove_m40_m41);
      return ScanStatus::kHandled;
    case CommandCode::kG22:
      return apply_cycle_rule(line, pos, context);
    case CommandCode::kG59:
      apply_zero_point_rule(line, pos, context.run);
      return ScanStatus::kHandled;
    case CommandCode::kG71:
    case CommandCode::kG72:
    case CommandCode::kG73:
      return apply_subroutine_call_rule(line, pos, context);
    default:  // L1 to L12
      apply_parameter_word_rule(line, pos, code, context.run);
      return ScanStatus::kHandled;
  }
}

}  // namespace

std::optional<FoundWord> find_word(std::string_view line, std::size_t pos) {
  while ((pos = find_first_byte<'A', 'G', 'L', 'M'>(line, pos)) != std::string_view::npos) {
    if (const std::optional<WordMatch> match = match_word(line, pos)) return FoundWord{pos, *match};
    ++pos;
  }
  return std::nullopt;
}

std::uint64_t word_letter_mask_64(const char* bytes) {
  return byte_mask_64<'A', 'G', 'L', 'M'>(bytes);
}

std::optional<FoundWord> first_marked_word(std::string_view line, std::uint64_t letters) {
  for (; letters != 0; letters &= letters - 1) {
    const auto pos = static_cast<std::size_t>(std::countr_zero(letters));
    if (const std::optional<WordMatch> match = match_word(line, pos)) return FoundWord{pos, *match};
  }
  return std::nullopt;
}

bool scan_changes_nothing(std::string_view line, const LineContext& context, FoundWord word) {
  for (;;) {
    const std::size_t after = word.pos + word.match.length;
    switch (word.match.code) {
      case CommandCode::kG1:
      case CommandCode::kG9:
      case CommandCode::kA:
        return linear_move_rule_is_idle(line, after);  // the rule takes the rest of the line
      case CommandCode::kG92:
        return p_to_s_rule_is_idle(line, after);  // likewise
      case CommandCode::kM40:
      case CommandCode::kM41:
        if (context.remove_m40_m41) return false;
        break;  // the word stays, and the scan goes on after it
      default:
        return false;
    }
    const std::optional<FoundWord> next = find_word(line, after);
    if (!next) return true;
    word = *next;
  }
}

ScanStatus scan_line(std::string& line, LineContext& context) {
  if (const std::optional<FoundWord> first = find_word(line, 0))
    return scan_line_from(line, context, *first);
  context.run.flags.line_has_angle = false;
  return ScanStatus::kHandled;
}

ScanStatus scan_line_from(std::string& line, LineContext& context, FoundWord word) {
  context.run.flags.line_has_angle = false;
  for (;;) {
    std::size_t pos = word.pos + word.match.length;
    const ScanStatus status = run_rule(word.match.code, line, pos, word.pos, context);
    if (status != ScanStatus::kHandled) return status;
    const std::optional<FoundWord> next = find_word(line, pos);
    if (!next) return ScanStatus::kHandled;
    word = *next;
  }
}

}  // namespace tx8conv
