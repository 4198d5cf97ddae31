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

// The first word of `line` at or after `pos`, or nullopt, searched letter by letter.
std::optional<FoundWord> search_word(LineText& line, std::size_t pos) {
  while ((pos = line.find_any<kWordLetters>(pos)) != std::string_view::npos) {
    std::array<char, 4> bytes;
    line.four_bytes_at(pos, bytes);
    if (const std::optional<WordMatch> match = word_at(bytes.data())) return FoundWord{pos, *match};
    ++pos;
  }
  return std::nullopt;
}

// The first word of `line` at or after `pos`, or nullopt.
[[gnu::always_inline]] inline std::optional<FoundWord> find_word(LineText& line, std::size_t pos) {
  if (const std::optional<std::uint64_t> words = line.known_words()) {
    const std::uint64_t after = pos >= 64 ? 0 : *words >> pos << pos;
    if (after == 0) return std::nullopt;
    pos = static_cast<std::size_t>(std::countr_zero(after));
    std::array<char, 4> bytes;
    line.four_bytes_at(pos, bytes);
    return FoundWord{pos, *word_at(bytes.data())};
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
  if (const std::optional<FoundWord> first = find_word(line, 0))
    return scan_line_from(line, context, *first);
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
    const std::optional<FoundWord> next = find_word(line, pos);
    if (!next) return ScanStatus::kHandled;
    word = *next;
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
