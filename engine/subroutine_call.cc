// The subroutine call mapping: the number after each A word of a G71, G72 or G73 block is
// replaced by its TX8D name from the run's map.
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
  bool mapped = false;
  std::string_view replacement;  // when mapped
};

// Reads the number that begins at `pos`, just after an 'A', and looks it up.
CallNumber look_up_number(std::string_view line, std::size_t pos, LineContext& context) {
  CallNumber number;
  number.consumed = read_digit_run(line, pos, number.digits);
  if (!context.subroutines) return number;
  // The answer is read as its pointer and size: a copy of the whole optional would be one
  // wide load of what the lookup has just stored in narrower pieces, which the processor
  // cannot take from its stores under way.
  const std::optional<std::string_view> found =
      context.subroutines->find_replacement(number.digits);
  if (found.has_value()) {
    number.mapped = true;
    number.replacement = std::string_view(found->data(), found->size());
  }
  return number;
}

// Counts the call as mapped or keeps it among the unmapped ones.
void count_call(const CallNumber& number, LineContext& context) {
  FileStats* stats = context.stats;
  if (!stats) return;
  if (number.mapped) {
    ++stats->calls_mapped;
    return;
  }
  ++stats->calls_unmapped;
  if (stats->unmapped_calls.size() < kMaxUnmappedCallsKept)
    stats->unmapped_calls.push_back({context.current_line_number(), std::string(number.digits)});
}

}  // namespace

ScanStatus apply_subroutine_call_rule(LineText& line, std::size_t& pos, LineContext& context) {
  while ((pos = line.find<kCommentOpen, 'A'>(pos)) != std::string_view::npos) {
    pos = skip_comment(line, pos);
    if (line[pos] == 'A') {
      ++pos;
      const CallNumber number = look_up_number(line.view(), pos, context);
      count_call(number, context);  // before the line changes under the digits
      if (number.mapped) {
        line.replace(pos, number.consumed, number.replacement);
        // A replacement that holds an 'A' is scanned as a further call; a map that feeds
        // itself would grow the line for ever.
        if (line.size() + line.ends_line() > kMaxLineLength) return ScanStatus::kRunaway;
      }
    }
    ++pos;
  }
  pos = line.size();
  return ScanStatus::kHandled;
}

}  // namespace tx8conv
