#include "engine/scanner.h"

#include "engine/rules.h"

namespace tx8conv {

const std::array<CommandWord, 23> kCommandWordTable = {{
    {CommandCode::kG1, "G1", "G01"},   {CommandCode::kG9, "G9", "G09"},
    {CommandCode::kG92, "G92", ""},    {CommandCode::kG22, "G22", ""},
    {CommandCode::kG71, "G71", ""},    {CommandCode::kG72, "G72", ""},
    {CommandCode::kG73, "G73", ""},    {CommandCode::kL1, "L1", "L01"},
    {CommandCode::kL2, "L2", "L02"},   {CommandCode::kL3, "L3", "L03"},
    {CommandCode::kL4, "L4", "L04"},   {CommandCode::kL5, "L5", "L05"},
    {CommandCode::kL6, "L6", "L06"},   {CommandCode::kL7, "L7", "L07"},
    {CommandCode::kL8, "L8", "L08"},   {CommandCode::kL9, "L9", "L09"},
    {CommandCode::kL10, "L10", ""},    {CommandCode::kL11, "L11", ""},
    {CommandCode::kL12, "L12", ""},    {CommandCode::kG59, "G59", ""},
    {CommandCode::kM40, "M40", ""},    {CommandCode::kM41, "M41", ""},
    {CommandCode::kA, "A", ""},
}};

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Most characters of a line cannot begin any word; this table lets the scan pass them
// with one lookup instead of trying every entry.
constexpr std::array<bool, 256> make_word_starts() {
  std::array<bool, 256> starts{};
  for (const CommandWord& entry : kCommandWordTable) {
    starts[static_cast<unsigned char>(entry.word[0])] = true;
    if (!entry.alternative.empty()) starts[static_cast<unsigned char>(entry.alternative[0])] = true;
  }
  return starts;
}

bool matches_at(std::string_view line, std::size_t pos, std::string_view word) {
  if (word.empty() || line.size() - pos < word.size()) return false;
  if (line.compare(pos, word.size(), word) != 0) return false;
  const std::size_t after = pos + word.size();
  return after >= line.size() || !is_digit(line[after]);
}

}  // namespace

std::optional<WordMatch> match_word(std::string_view line, std::size_t pos) {
  static constexpr std::array<bool, 256> kWordStarts = make_word_starts();
  if (pos >= line.size() || !kWordStarts[static_cast<unsigned char>(line[pos])]) return {};
  for (const CommandWord& entry : kCommandWordTable) {
    if (matches_at(line, pos, entry.word)) return WordMatch{entry.code, entry.word.size()};
    if (matches_at(line, pos, entry.alternative))
      return WordMatch{entry.code, entry.alternative.size()};
  }
  return {};
}

std::size_t skip_comment(std::string_view line, std::size_t pos) {
  if (pos >= line.size() || line[pos] != '(') return pos;
  const std::size_t close = line.find(')', pos);
  return close == std::string_view::npos ? line.size() : close + 1;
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

ScanStatus scan_line(std::string& line, LineContext& context) {
  context.run.flags.line_has_angle = false;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t start = pos;
    const std::optional<WordMatch> match = match_word(line, pos);
    if (!match) {
      ++pos;
      continue;
    }
    pos += match->length;
    const ScanStatus status = run_rule(match->code, line, pos, start, context);
    if (status != ScanStatus::kHandled) return status;
  }
  return ScanStatus::kHandled;
}

}  // namespace tx8conv
