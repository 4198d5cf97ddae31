// The rewrite rules that the scanner runs for a recognised word (engine-internal).
//
// Each rule gets the line, the scan position just after the word (which it may move) and
// the position where the word began. The scan goes on at the position the rule leaves.
#ifndef TX8CONV_ENGINE_RULES_H_
#define TX8CONV_ENGINE_RULES_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/byte_search.h"
#include "engine/scanner.h"

namespace tx8conv {

// The rules that walk to the end of the line act only on a comment and a few letters and
// pass over every other character, so they jump from one such character to the next.
// Moves `pos` to the next of `kChars` and returns true, or to the end and returns false.
template <char... kChars>
bool advance_to_any_of(std::string_view line, std::size_t& pos) {
  pos = find_first_byte<kChars...>(line, pos);
  if (pos != std::string::npos) return true;
  pos = line.size();
  return false;
}

// G1, G9 and a bare A: C becomes D, and an angle after an angle-only block is turned by
// 180 degrees. Walks to the end of the line.
void apply_linear_move_rule(std::string& line, std::size_t& pos, ConversionState& flags);

// G92: P becomes S up to the end of the line.
void apply_p_to_s_rule(std::string& line, std::size_t& pos);

// The linear move rule (for G1, G9 and A) or the P to S rule (for G92, `code`) on the bytes
// of a line where they stand, from `pos`, where the rule turns letters into others and
// replaces one number at most. That holds for the P to S rule everywhere, and for the
// linear move rule on a line with one 'A' at most: one that turns no angle, or one that,
// without a comment, turns the number after its 'A', which is written into `room`. Runs
// the rule and returns true with the edit; returns false, touching nothing, for every
// other line. kSearchPadding readable bytes must follow `line`.
bool apply_rule_in_place(std::span<char> line, std::size_t& pos, CommandCode code,
                         ConversionState& flags, LineEdit& edit,
                         std::span<char, kFormatGBufferSize> room);

// M40, M41: removes the word when `remove` is set and moves the scan back to its start.
void apply_spindle_range_rule(std::string& line, std::size_t& pos, std::size_t start, bool remove);

// L1 to L12: marks the line as a comment and captures the value of the words that carry one,
// with `line_number` as its origin.
void apply_parameter_word_rule(std::string_view line, std::size_t& pos, CommandCode code,
                               RunState& run, long line_number);

// G59: captures the zero point from the Z value that follows, with `line_number` as its
// origin.
void apply_zero_point_rule(std::string_view line, std::size_t& pos, RunState& run,
                           long line_number);

// G22: replaces a cut-off or part-geometry cycle call by its complete TX8D block, asking
// for missing values first. Returns kStopped when the user abandoned the file or the run.
ScanStatus apply_cycle_rule(std::string& line, std::size_t& pos, LineContext& context);

// G71, G72, G73: maps the subroutine number of every A word to the end of the line.
// Returns kRunaway when the replacements make the line outgrow kMaxLineLength.
ScanStatus apply_subroutine_call_rule(std::string& line, std::size_t& pos, LineContext& context);

// The subroutine call rule on the body of a line (its line feed left off), from `pos` after
// its call word, for a line where the rule looks at one 'A' at most and never at a
// comment or at what it inserts: runs it, counting the call, and returns the edit (none
// when there is no 'A'). Returns nullopt, having done nothing, for every other line, which
// apply_subroutine_call_rule converts. kSearchPadding readable bytes must follow `body`.
std::optional<LineEdit> apply_single_call_rule(std::string_view body, std::size_t pos,
                                               LineContext& context);

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_RULES_H_
