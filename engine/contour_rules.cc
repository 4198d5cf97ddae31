// The contour rewrites: C to D and the angle turn after linear moves, P to S after G92,
// and the removal of the spindle range words.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/number.h"
#include "engine/rules.h"

namespace tx8conv {
namespace {

// The bytes of a line that a rule may turn into others, but where nothing can be inserted
// or removed: the line where it stands in the text that was read.
struct BytesInPlace {
  std::span<char> bytes;  // kSearchPadding readable bytes follow them
  bool changed = false;
  operator std::string_view() const { return {bytes.data(), bytes.size()}; }
};

// advance_to_any_of for a line of either kind.
template <char... kChars>
bool advance_to_stop(const std::string& line, std::size_t& pos) {
  return advance_to_any_of<kChars...>(line, pos);
}
template <char... kChars>
bool advance_to_stop(const BytesInPlace& line, std::size_t& pos) {
  pos = find_first_byte_in_padded<kChars...>(line, pos);
  if (pos != std::string_view::npos) return true;
  pos = line.bytes.size();
  return false;
}

void turn(std::string& line, std::size_t pos, char to) { line[pos] = to; }
void turn(BytesInPlace& line, std::size_t pos, char to) {
  line.bytes[pos] = to;
  line.changed = true;
}

char char_at(std::string_view line, std::size_t pos) {
  return pos < line.size() ? line[pos] : '\0';
}

// A block that names a coordinate moves along it; only an angle-only block arms the turn.
// Searched many bytes at a time: find_first_of with a set calls memchr per character.
bool has_coordinate(std::string_view line) {
  return find_first_byte<'X', 'x', 'Z', 'z', 'U', 'u', 'W', 'w'>(line, 0) != std::string::npos;
}

// The linear move rule on a line of either kind. On bytes in place, which cannot take a
// turned angle of another length, it must not meet an angle to turn: apply_rule_in_place
// gives such a line to turn_angle_in_place.
template <class Line>
void linear_move_rule(Line& line, std::size_t& pos, ConversionState& flags) {
  while (advance_to_stop<'(', 'C', 'A'>(line, pos)) {
    pos = skip_comment(std::string_view(line), pos);
    if (char_at(line, pos) == 'C') turn(line, pos, 'D');
    if (char_at(line, pos) == 'A') {
      flags.line_has_angle = true;
      if (flags.angle_pending) {
        if constexpr (std::is_same_v<Line, std::string>) {
          std::size_t number_end = pos + 1;
          double angle = 0.0;
          if (read_number(line, number_end, angle)) {
            rewrite_number(line, pos + 1, angle - 180.0);
            flags.angle_pending = false;
          }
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

template <class Line>
void p_to_s_rule(Line& line, std::size_t& pos) {
  while (advance_to_stop<'(', 'P'>(line, pos)) {
    pos = skip_comment(std::string_view(line), pos);
    if (char_at(line, pos) == 'P') turn(line, pos, 'S');
    ++pos;
  }
}

// The linear move rule on bytes in place, from `pos`, for a line whose turn is armed and
// whose one 'A' stands at `angle`: the rule turns every 'C' and the number after the 'A',
// which without a comment it meets one after the other, in any order. The turned number
// goes into `room`, and the edit replaces the number with it. Returns false, touching
// nothing, where the line holds a comment or no number follows the 'A'.
bool turn_angle_in_place(BytesInPlace& bytes, std::size_t pos, std::size_t angle,
                         ConversionState& flags, LineEdit& edit,
                         std::span<char, kFormatGBufferSize> room) {
  const std::string_view text = bytes;
  if (find_first_byte_in_padded<'('>(text, pos) != std::string_view::npos) return false;
  std::size_t number_end = angle + 1;
  double value = 0.0;
  if (!read_number(text, number_end, value)) return false;
  for (std::size_t c = pos; (c = find_first_byte_in_padded<'C'>(text, c)) != std::string_view::npos;
       ++c)
    turn(bytes, c, 'D');
  const std::string_view number = text.substr(angle + 1, number_end - angle - 1);
  const std::string_view turned(room.data(), write_g(value - 180.0, room));
  edit = {angle + 1, number_end, turned, bytes.changed || turned != number};
  flags.line_has_angle = true;
  flags.angle_pending = false;
  return true;
}

}  // namespace

void apply_linear_move_rule(std::string& line, std::size_t& pos, ConversionState& flags) {
  linear_move_rule(line, pos, flags);
}

void apply_p_to_s_rule(std::string& line, std::size_t& pos) { p_to_s_rule(line, pos); }

bool apply_rule_in_place(std::span<char> line, std::size_t& pos, CommandCode code,
                         ConversionState& flags, LineEdit& edit,
                         std::span<char, kFormatGBufferSize> room) {
  BytesInPlace bytes{line};
  switch (code) {
    case CommandCode::kG1:
    case CommandCode::kG9:
    case CommandCode::kA: {
      // An angle is turned only at an 'A' while the turn is armed, and only an 'A' arms it.
      const std::string_view text = bytes;
      const std::size_t angle = find_first_byte_in_padded<'A'>(text, pos);
      if (angle != std::string_view::npos) {
        if (find_first_byte_in_padded<'A'>(text, angle + 1) != std::string_view::npos) return false;
        if (flags.angle_pending) return turn_angle_in_place(bytes, pos, angle, flags, edit, room);
      }
      linear_move_rule(bytes, pos, flags);
      break;
    }
    case CommandCode::kG92:
      p_to_s_rule(bytes, pos);
      break;
    default:
      return false;
  }
  edit = {};
  edit.changes_line = bytes.changed;
  return true;
}

void apply_spindle_range_rule(std::string& line, std::size_t& pos, std::size_t start, bool remove) {
  if (!remove) return;
  line.erase(start, pos - start);
  pos = start;
}

}  // namespace tx8conv
