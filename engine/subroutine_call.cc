// The subroutine call mapping: the number after each A word of a G71, G72 or G73 block is
// replaced by its TX8D name from the run's map.
#include <string>

#include "engine/number.h"
#include "engine/rules.h"

namespace tx8conv {
namespace {

void record_unmapped_call(std::string_view digits, LineContext& context) {
  FileStats* stats = context.stats;
  if (!stats) return;
  ++stats->calls_unmapped;
  if (stats->unmapped_calls.size() < kMaxUnmappedCallsKept)
    stats->unmapped_calls.push_back({context.line_number, std::string(digits)});
}

}  // namespace

ScanStatus apply_subroutine_call_rule(std::string& line, std::size_t& pos, LineContext& context) {
  std::string_view digits;  // a view into the line, used before the line changes
  while (advance_to_any_of<'(', 'A'>(line, pos)) {
    pos = skip_comment(line, pos);
    if (pos < line.size() && line[pos] == 'A') {
      ++pos;
      const std::size_t consumed = read_digit_run(line, pos, digits);
      std::optional<std::string_view> replacement;
      if (context.subroutines) replacement = context.subroutines->find_replacement(digits);
      if (replacement) {
        line.replace(pos, consumed, *replacement);
        if (context.stats) ++context.stats->calls_mapped;
        // A replacement that holds an 'A' is scanned as a further call; a map that feeds
        // itself would grow the line for ever.
        if (line.size() > kMaxLineLength) return ScanStatus::kRunaway;
      } else {
        record_unmapped_call(digits, context);
      }
    }
    ++pos;
  }
  return ScanStatus::kHandled;
}

}  // namespace tx8conv
