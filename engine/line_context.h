// What the rules get beside the line they convert, and what they tell of it
// (engine-internal): the run's state and options, the map, the counts, and the status of a
// line's scan.
#ifndef TX8CONV_ENGINE_LINE_CONTEXT_H_
#define TX8CONV_ENGINE_LINE_CONTEXT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/number.h"
#include "engine/run_state.h"

namespace tx8conv {

// Finds the replacement of a subroutine number in the run's map.
class SubroutineLookup {
 public:
  virtual ~SubroutineLookup() = default;
  // The replacement text for `digits` (possibly empty digits), or nullopt for none. The text
  // is the lookup's own, not a copy: it stays valid until the lookup is next used or moved
  // on to another state of the map, so the caller uses it at once.
  virtual std::optional<std::string_view> find_replacement(std::string_view digits) = 0;
};

// A subroutine call that the map could not translate.
struct UnmappedCall {
  long line_number;
  std::string digits;
};

// What the rules did to one file, for summaries and warnings.
struct FileStats {
  long lines_changed = 0;
  long cycles_built = 0;
  long calls_mapped = 0;
  long calls_unmapped = 0;
  std::vector<UnmappedCall> unmapped_calls;  // the first kMaxUnmappedCallsKept of them
};
inline constexpr std::size_t kMaxUnmappedCallsKept = 1000;

// A line that grows beyond this has run away (only a map that feeds itself does that).
inline constexpr std::size_t kMaxLineLength = 65536;

// Tells the number of the line being scanned, for a conversion that works it out only when
// a rule asks.
class LineNumbers {
 public:
  virtual long current() const = 0;

 protected:
  ~LineNumbers() = default;
};

// What the rules need beyond the line itself.
struct LineContext {
  RunState& run;
  bool remove_m40_m41 = true;
  SubroutineLookup* subroutines = nullptr;  // null: no subroutine call is mapped
  MissingParameterRequest* responder = nullptr;
  FileStats* stats = nullptr;              // null: nothing is counted
  long line_number = 0;                    // of the input line being scanned, for warnings
  RepeatedValues* cycle_values = nullptr;  // the cycle blocks' values; null: written anew
  const LineNumbers* numbers = nullptr;    // when set, it tells the line's number instead
  // The run keeps a record: a captured value remembers the line that set it. Else its origin
  // stays unset, which decides nothing in the conversion.
  bool track_origins = false;

  // The number of the input line being scanned.
  long current_line_number() const { return numbers ? numbers->current() : line_number; }
};

enum class ScanStatus {
  kHandled,          // the line was converted
  kStopped,          // a missing-parameter request ended with an abort flag set
  kRunaway,          // the line outgrew kMaxLineLength
  kSpeedOutOfRange,  // a cut-off cycle's cutting speed does not fit 32 bits
};

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_LINE_CONTEXT_H_
