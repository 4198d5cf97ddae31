// The rewrite rules that the scanner runs for a recognised word (engine-internal).
//
// Each rule gets the line, the scan position just after the word (which it may move) and
// the position where the word began. The scan goes on at the position the rule leaves.
#ifndef TX8CONV_ENGINE_RULES_H_
#define TX8CONV_ENGINE_RULES_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/line_context.h"
#include "engine/line_text.h"
#include "engine/word_table.h"

namespace tx8conv {

// The position after the parenthesised comment that starts at `pos` (the line's length
// when it is not closed), or `pos` itself when no '(' stands there.
inline std::size_t skip_comment(const LineText& line, std::size_t pos) {
  if (line[pos] != kCommentOpen) return pos;
  const std::size_t close = line.find<')'>(pos);
  return close == std::string_view::npos ? line.size() : close + 1;
}

// G1, G9 and a bare A: C becomes D, and an angle after an angle-only block is turned by
// 180 degrees. Walks to the end of the line.
void apply_linear_move_rule(LineText& line, std::size_t& pos, ConversionState& flags);

// G92: P becomes S up to the end of the line.
void apply_p_to_s_rule(LineText& line, std::size_t& pos);

// M40, M41: removes the word when `remove` is set and moves the scan back to its start.
void apply_spindle_range_rule(LineText& line, std::size_t& pos, std::size_t start, bool remove);

// L1 to L12: marks the line as a comment and captures the value of the words that carry one,
// with the line's number as its origin.
void apply_parameter_word_rule(LineText& line, std::size_t& pos, CommandCode code,
                               LineContext& context);

// G59: captures the zero point from the Z value that follows, with the line's number as its
// origin.
void apply_zero_point_rule(LineText& line, std::size_t& pos, LineContext& context);

// G22: replaces a cut-off or part-geometry cycle call by its complete TX8D block, asking
// for missing values first. Returns kStopped when the user abandoned the file or the run.
ScanStatus apply_cycle_rule(LineText& line, std::size_t& pos, LineContext& context);

// G71, G72, G73: maps the subroutine number of every A word to the end of the line.
// Returns kRunaway when the replacements make the line outgrow kMaxLineLength.
ScanStatus apply_subroutine_call_rule(LineText& line, std::size_t& pos, LineContext& context);

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_RULES_H_
