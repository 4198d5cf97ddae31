// The subroutine call mapping: the number after each A word of a G71, G72 or G73 block is
// replaced by its TX8D name from the run's map.
#include <algorithm>
#include <string>

#include "engine/byte_search.h"
#include "engine/number.h"
#include "engine/rules.h"

namespace tx8conv {
namespace {

// The number after an 'A' and what the map makes of it.
struct CallNumber {
  std::string_view digits;   // a view into the line
  std::size_t consumed = 0;  // the blanks and digits after the 'A'
  std::optional<std::string_view> replacement;
};

// Reads the number that begins at `pos`, just after an 'A', and looks it up.
CallNumber look_up_number(std::string_view line, std::size_t pos, LineContext& context) {
  CallNumber number;
  number.consumed = read_digit_run(line, pos, number.digits);
  if (context.subroutines)
    number.replacement = context.subroutines->find_replacement(number.digits);
  return number;
}

// Counts the call as mapped or keeps it among the unmapped ones.
void count_call(const CallNumber& number, LineContext& context) {
  FileStats* stats = context.stats;
  if (!stats) return;
  if (number.replacement) {
    ++stats->calls_mapped;
    return;
  }
  ++stats->calls_unmapped;
  if (stats->unmapped_calls.size() < kMaxUnmappedCallsKept)
    stats->unmapped_calls.push_back({context.line_number, std::string(number.digits)});
}

}  // namespace

ScanStatus apply_subroutine_call_rule(std::string& line, std::size_t& pos, LineContext& context) {
  while (advance_to_any_of<'(', 'A'>(line, pos)) {
    pos = skip_comment(line, pos);
    if (pos < line.size() && line[pos] == 'A') {
      ++pos;
      const CallNumber number = look_up_number(line, pos, context);
      count_call(number, context);  // before the line changes under the digits
      if (number.replacement) {
        line.replace(pos, number.consumed, *number.replacement);
        // A replacement that holds an 'A' is scanned as a further call; a map that feeds
        // itself would grow the line for ever.
        if (line.size() > kMaxLineLength) return ScanStatus::kRunaway;
      }
    }
    ++pos;
  }
  return ScanStatus::kHandled;
}

std::optional<LineEdit> apply_single_call_rule(std::string_view body, std::size_t pos,
                                               LineContext& context) {
  const std::size_t letter = find_first_byte_in_padded<'(', 'A'>(body, pos);
  if (letter == std::string_view::npos) return LineEdit{};
  // After the 'A', the rule looks at nothing but the replacement.
  if (body[letter] == '(' ||
      find_first_byte_in_padded<'(', 'A'>(body, letter + 1) != std::string_view::npos)
    return std::nullopt;
  const CallNumber number = look_up_number(body, letter + 1, context);
  LineEdit edit;
  if (number.replacement) {
    const std::string_view text = *number.replacement;
    // The rule scans on from the replacement's second byte. A replacement is a few bytes,
    // which a plain loop looks through at once.
    const auto stop = [](char c) { return c == '(' || c == 'A'; };
    if (text.size() > 1 && std::any_of(text.begin() + 1, text.end(), stop)) return std::nullopt;
    // The line with its line feed must not outgrow the limit.
    if (body.size() + 1 - number.consumed + text.size() > kMaxLineLength) return std::nullopt;
    edit = {letter + 1, letter + 1 + number.consumed, text,
            text != body.substr(letter + 1, number.consumed)};
  }
  count_call(number, context);
  return edit;
}

}  // namespace tx8conv
