// The contour rewrites: C to D and the angle turn after linear moves, P to S after G92,
// and the removal of the spindle range words.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "engine/number.h"
#include "engine/rules.h"

namespace tx8conv {
namespace {

char char_at(const std::string& line, std::size_t pos) {
  return pos < line.size() ? line[pos] : '\0';
}

// A block that names a coordinate moves along it; only an angle-only block arms the turn.
// Searched many bytes at a time: find_first_of with a set calls memchr per character.
bool has_coordinate(const std::string& line) {
  return find_first_byte<'X', 'x', 'Z', 'z', 'U', 'u', 'W', 'w'>(line, 0) != std::string::npos;
}

}  // namespace

void apply_linear_move_rule(std::string& line, std::size_t& pos, ConversionState& flags) {
  while (advance_to_any_of<'(', 'C', 'A'>(line, pos)) {
    pos = skip_comment(line, pos);
    if (char_at(line, pos) == 'C') line[pos] = 'D';
    if (char_at(line, pos) == 'A') {
      flags.line_has_angle = true;
      if (flags.angle_pending) {
        std::size_t number_end = pos + 1;
        double angle = 0.0;
        if (read_number(line, number_end, angle)) {
          // The number's end is known: replaced at once, not read again by rewrite_number.
          char turned[kFormatGBufferSize];
          const std::size_t length = write_g(angle - 180.0, turned);
          line.replace(pos + 1, number_end - (pos + 1), turned, length);
          flags.angle_pending = false;
        }
        ++pos;
      } else {
        ++pos;
        double angle = 0.0;
        if (read_number(line, pos, angle) && !has_coordinate(line)) flags.angle_pending = true;
      }
    }
    ++pos;
  }
}

void apply_p_to_s_rule(std::string& line, std::size_t& pos) {
  while (advance_to_any_of<'(', 'P'>(line, pos)) {
    pos = skip_comment(line, pos);
    if (char_at(line, pos) == 'P') line[pos] = 'S';
    ++pos;
  }
}

bool turn_letters_only(std::span<char> line, std::size_t pos, CommandCode code, bool& changed) {
  const std::string_view text(line.data(), line.size());
  char from = 'C', to = 'D';
  switch (code) {
    case CommandCode::kG1:
    case CommandCode::kG9:
    case CommandCode::kA:
      if (find_first_byte<'(', 'A'>(text, pos) != std::string_view::npos) return false;
      break;
    case CommandCode::kG92:
      if (find_first_byte<'('>(text, pos) != std::string_view::npos) return false;
      from = 'P';
      to = 'S';
      break;
    default:
      return false;
  }
  changed = false;
  const auto next = [&](std::size_t at) {
    return from == 'C' ? find_first_byte<'C'>(text, at) : find_first_byte<'P'>(text, at);
  };
  for (std::size_t at = next(pos); at != std::string_view::npos; at = next(at + 1)) {
    line[at] = to;
    changed = true;
  }
  return true;
}

void apply_spindle_range_rule(std::string& line, std::size_t& pos, std::size_t start, bool remove) {
  if (!remove) return;
  line.erase(start, pos - start);
  pos = start;
}

}  // namespace tx8conv
