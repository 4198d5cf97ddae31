#include "engine/scanner.h"

#include "engine/byte_search.h"
#include "engine/rules.h"

namespace tx8conv {

namespace {

using namespace scanner_detail;

// The letters that begin a word, which find_word and the chunk index look for.
static_assert([] {
  std::array<bool, 256> letters{};
  for (char c : {'A', 'G', 'L', 'M'}) letters[static_cast<unsigned char>(c)] = true;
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

// The rules that only read the line: G59 and the parameter words.
void run_reading_rule(CommandCode code, std::string_view line, std::size_t& pos,
                      LineContext& context) {
  if (code == CommandCode::kG59)
    apply_zero_point_rule(line, pos, context.run, context.line_number);
  else
    apply_parameter_word_rule(line, pos, code, context.run, context.line_number);
}

ScanStatus run_rule(CommandCode code, std::string& line, std::size_t& pos, std::size_t start,
                    LineContext& context) {
  if (rule_only_reads(code)) {
    run_reading_rule(code, line, pos, context);
    return ScanStatus::kHandled;
  }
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
    default:  // G71, G72, G73
      return apply_subroutine_call_rule(line, pos, context);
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

ScanStatus scan_line(std::string& line, LineContext& context) {
  if (const std::optional<FoundWord> first = find_word(line, 0))
    return scan_line_from(line, context, *first);
  context.run.flags.line_has_angle = false;
  return ScanStatus::kHandled;
}

void scan_line_read_only(std::string_view line, LineContext& context, FoundWord word) {
  context.run.flags.line_has_angle = false;
  std::size_t pos = word.pos + word.match.length;
  run_reading_rule(word.match.code, line, pos, context);
}

bool scan_line_in_place(std::span<char> line, LineContext& context, FoundWord word, LineEdit& edit,
                        std::span<char, kFormatGBufferSize> room) {
  ConversionState flags = context.run.flags;
  flags.line_has_angle = false;
  std::size_t pos = word.pos + word.match.length;
  if (word.match.code == CommandCode::kM40 || word.match.code == CommandCode::kM41) {
    // The scan goes on after a spindle range word: in place only when no word follows,
    // where removing the word (or keeping it) is all.
    if (find_word(std::string_view(line.data(), line.size()), pos)) return false;
    edit = {};
    if (context.remove_m40_m41) edit = {word.pos, pos, {}, true};
  } else if (!apply_rule_in_place(line, pos, word.match.code, flags, edit, room)) {
    // The other rules that may run in place take the rest of the line: no word follows.
    return false;
  }
  context.run.flags = flags;
  return true;
}

std::optional<LineEdit> scan_call_line(std::string_view body, LineContext& context,
                                       FoundWord word) {
  std::optional<LineEdit> edit =
      apply_single_call_rule(body, word.pos + word.match.length, context);
  if (edit) context.run.flags.line_has_angle = false;
  return edit;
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
