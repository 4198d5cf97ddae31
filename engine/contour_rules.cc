// The contour rewrites: C to D and the angle turn after linear moves, P to S after G92,
// and the removal of the spindle range words.
#include <cstddef>
#include <string_view>

#include "engine/number.h"
#include "engine/rules.h"

namespace tx8conv {
namespace {

// Turns the letter at `pos` when the rule turns it, by the table of what the rules act on.
template <Rule kRule>
void turn_letter(LineText& line, std::size_t pos) {
  constexpr RuleReach kReach = reach_of(kRule);
  const char c = line[pos];
  for (std::size_t i = 0; i < kReach.turned_from.size(); ++i)
    if (c == kReach.turned_from[i]) line.turn(pos, kReach.turned_to[i]);
}

// The walk of a rule that acts at its letters up to the line's end: at each of its stops
// it passes over a comment, turns the letter there if it is one it turns, and hands the
// position to `also_at`, which may act on it and move it. Ends at the line's end.
template <Rule kRule, class AlsoAt>
void walk_to_line_end(LineText& line, std::size_t& pos, AlsoAt also_at) {
  static_assert(reach_of(kRule).reach == Reach::kToLineEnd);
  while ((pos = line.find_any<kStopsOf<kRule>>(pos)) != std::string_view::npos) {
    pos = skip_comment(line, pos);
    turn_letter<kRule>(line, pos);
    also_at(pos);
    ++pos;
  }
  pos = line.size();
}

// A block that names a coordinate moves along it; only an angle-only block arms the turn.
bool has_coordinate(const LineText& line) {
  return line.find<'X', 'x', 'Z', 'z', 'U', 'u', 'W', 'w'>(0) != std::string_view::npos;
}

// The letter of the angle, which the linear move rule acts at besides those it turns.
static_assert(reach_of(Rule::kLinearMove).also_at == "A");

// The angle at the 'A' at `pos`: turned by 180 degrees while the turn is armed, else read
// to arm it after an angle-only block. Leaves `pos` where the walk goes on from.
void angle_rule(LineText& line, std::size_t& pos, ConversionState& flags) {
  if (line[pos] != 'A') return;
  flags.line_has_angle = true;
  if (flags.angle_pending) {
    std::size_t number_end = pos + 1;
    double angle = 0.0;
    if (read_number(line.view(), number_end, angle)) {
      char turned[kFormatGBufferSize];
      const std::size_t length = write_g(angle - 180.0, turned);
      line.replace(pos + 1, number_end - pos - 1, {turned, length});
      flags.angle_pending = false;
    }
    ++pos;
  } else {
    ++pos;
    double angle = 0.0;
    if (read_number(line.view(), pos, angle) && !has_coordinate(line)) flags.angle_pending = true;
  }
}

}  // namespace

void apply_linear_move_rule(LineText& line, std::size_t& pos, ConversionState& flags) {
  walk_to_line_end<Rule::kLinearMove>(line, pos,
                                      [&](std::size_t& at) { angle_rule(line, at, flags); });
}

void apply_p_to_s_rule(LineText& line, std::size_t& pos) {
  walk_to_line_end<Rule::kPToS>(line, pos, [](std::size_t&) {});
}

void apply_spindle_range_rule(LineText& line, std::size_t& pos, std::size_t start, bool remove) {
  if (!remove) return;
  line.replace(start, pos - start, {});
  pos = start;
}

}  // namespace tx8conv
