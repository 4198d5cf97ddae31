#include "engine/scanner.h"

#include <bit>

#include "engine/byte_search.h"
#include "engine/rules.h"

namespace tx8conv {

namespace {

using namespace scanner_detail;

// The letters that begin a word, which find_word and the chunk index look for.
static_assert([] {
  std::array<bool, 256> letters{};
  for (char c : kWordLetters) letters[static_cast<unsigned char>(c)] = true;
  for (int c = 0; c < 256; ++c)
    if (letters[c] != (kWordIndex.letter_row[c] != kNoWordRow)) return false;
  return true;
}());

}  // namespace

std::optional<WordMatch> match_word(std::string_view line, std::size_t pos) {
  if (pos >= line.size()) return {};
  // The letter and the three bytes after it, the line's end read as a byte that is no
  // digit, which ends a digit run as the end does.
  if (line.size() - pos >= 4) return word_at(line.data() + pos);
  char bytes[4] = {'\n', '\n', '\n', '\n'};
  line.substr(pos).copy(bytes, 4);
  return word_at(bytes);
}

namespace {

ScanStatus run_rule(FoundWord word, LineText& line, std::size_t& pos, LineContext& context) {
  const CommandCode code = word.match.code;
  // Tests in the order of how often programs hold the words, not a jump table, whose
  // target the random order of a program's words would often mispredict.
  const Rule rule = rule_of(code);
  if (rule == Rule::kLinearMove) {
    apply_linear_move_rule(line, pos, context.run.flags);
  } else if (rule == Rule::kParameterWord) {
    apply_parameter_word_rule(line, pos, code, context);
  } else if (rule == Rule::kSubroutineCall) {
    return apply_subroutine_call_rule(line, pos, context);
  } else if (rule == Rule::kCycle) {
    return apply_cycle_rule(line, pos, context);
  } else if (rule == Rule::kSpindleRange) {
    apply_spindle_range_rule(line, pos, word.pos, context.remove_m40_m41);
  } else if (rule == Rule::kZeroPoint) {
    apply_zero_point_rule(line, pos, context);
  } else {
    apply_p_to_s_rule(line, pos);
  }
  return ScanStatus::kHandled;
}

// The words of the line are looked for by the letters that begin them; a letter that a rule
// turns or turns into begins none, so turned letters leave the words where they were.
static_assert([] {
  for (const RuleReach& r : kRuleReaches)
    for (std::string_view letters : {r.turned_from, r.turned_to})
      for (char c : letters)
        for (char w : kWordLetters)
          if (c == w) return false;
  return true;
}());

// Where a FoundWord of the scan stands when there is no further word.
constexpr std::size_t kNoWord = std::string_view::npos;

// The first word of `line` at or after `pos` (at kNoWord when there is none), searched letter
// by letter.
FoundWord search_word(LineText& line, std::size_t pos) {
  while ((pos = line.find_any<kWordLetters>(pos)) != std::string_view::npos) {
    std::array<char, 4> bytes;
    line.four_bytes_at(pos, bytes);
    if (const std::uint16_t entry = kWordIndex.entries[word_cell_at(bytes.data())])
      return FoundWord{pos, word_of_entry(entry)};
    ++pos;
  }
  return FoundWord{kNoWord, {}};
}

// The first word of `line` at or after `pos`, at kNoWord when there is none. (A FoundWord
// rather than an optional one, which the compiler would pass through memory.)
[[gnu::always_inline]] inline FoundWord find_word(LineText& line, std::size_t pos) {
  if (line.knows_words()) {
    const std::uint64_t after = pos >= 64 ? 0 : line.known_words() >> pos << pos;
    if (after == 0) return FoundWord{kNoWord, {}};
    pos = static_cast<std::size_t>(std::countr_zero(after));
    return FoundWord{pos, known_word_at(line.known_bytes(pos))};
  }
  return search_word(line, pos);
}

}  // namespace

std::optional<FoundWord> find_word(std::string_view line, std::size_t pos) {
  while ((pos = find_any_byte<kWordLetters>(line, pos)) != std::string_view::npos) {
    if (const std::optional<WordMatch> match = match_word(line, pos)) return FoundWord{pos, *match};
    ++pos;
  }
  return std::nullopt;
}

ScanStatus scan_line(LineText& line, LineContext& context) {
  if (const FoundWord first = find_word(line, 0); first.pos != kNoWord)
    return scan_line_from(line, context, first);
  context.run.flags.begin_line();
  return ScanStatus::kHandled;
}

ScanStatus scan_line_from(LineText& line, LineContext& context, FoundWord word) {
  context.run.flags.begin_line();
  for (;;) {
    std::size_t pos = word.pos + word.match.length;
    const ScanStatus status = run_rule(word, line, pos, context);
    // Most rules take the rest of the line.
    if (status != ScanStatus::kHandled || pos >= line.size()) return status;
    word = find_word(line, pos);
    if (word.pos == kNoWord) return ScanStatus::kHandled;
  }
}

ScanStatus scan_line(std::string& piece, LineContext& context) {
  const bool ends_line = !piece.empty() && piece.back() == '\n';
  const std::string original = piece.substr(0, piece.size() - ends_line);
  std::string copy;
  LineText line = LineText::copied(original, ends_line, copy);
  const ScanStatus status = scan_line(line, context);
  piece = copy;
  if (line.ends_line()) piece += '\n';
  return status;
}

}  // namespace tx8conv
