// The state that one conversion run carries from line to line and from file to file.
//
// The caller that starts a run owns one RunState and lends it to every file conversion
// of that run; nothing here is global. The per-file values are reset when a file starts
// (see convert.h); `angle_pending` is cleared only when a run starts, so an armed angle
// turn carries over from the last line of one file into the next file.
#ifndef TX8CONV_ENGINE_RUN_STATE_H_
#define TX8CONV_ENGINE_RUN_STATE_H_

#include <string>
#include <string_view>

namespace tx8conv {

// A value below 0 means "missing"; 0 counts as present.
inline constexpr double kMissing = -1.0;

// Flags that carry information from the rules to the file conversion and between lines.
// Every line, converted or passed on, begins with begin_line and, unless its conversion
// failed, ends with end_line.
struct ConversionState {
  bool comment_out = false;     // the current line is written wrapped in parentheses
  bool line_has_angle = false;  // the current line had an A word after a linear move word
  bool angle_pending = false;   // the next such A value is turned by 180 degrees

  // Starts a line, of which no word has been seen.
  void begin_line() { comment_out = line_has_angle = false; }
  // Ends the line and returns whether it is written in parentheses. An armed angle turn
  // stays armed only across a line with an angle.
  bool end_line() {
    const bool in_parentheses = comment_out;
    comment_out = false;
    angle_pending &= line_has_angle;
    return in_parentheses;
  }
  bool operator==(const ConversionState&) const = default;
};

// Which values a missing-parameter request asks for.
enum class ParameterSet {
  kPartGeometry = 0,  // part_diameter, tube_inner_diameter, chamfer (the G251 block)
  kCutOff = 1,        // the six values of the G217 block
};

// Where a captured value came from: the number of the program line that set it, or one of
// the two marks below for a value that the program never set. 0: the value is missing.
inline constexpr long kTypedByUser = -1;      // entered in a missing-parameter request
inline constexpr long kTakenFromRecord = -2;  // taken from an earlier run's record

// The origin of each parting-off value, field by field as in PartingParameters, and the
// line of the cycle call that a missing-parameter request is about. A conversion keeps them
// exact only where they are read, in a run that keeps a record (one with a LineObserver):
// they decide nothing in a conversion, so two states are alike whatever they hold.
struct ValueOrigins {
  long material_diameter = 0;
  long part_length = 0;
  long parting_tool_width = 0;
  long parting_speed = 0;
  long parting_feed = 0;
  long part_diameter = 0;
  long tube_inner_diameter = 0;
  long chamfer = 0;
  long zero_point = 0;
  long cycle_line = 0;
  bool operator==(const ValueOrigins&) const { return true; }
};

// The parting-off values captured from the current file, and the context that a
// missing-parameter request needs to show.
struct PartingParameters {
  double material_diameter = kMissing;    // L1
  double part_length = kMissing;          // L2
  double parting_tool_width = kMissing;   // L3
  double parting_speed = kMissing;        // L7, spindle speed for parting off
  double parting_feed = kMissing;         // L8, feed for parting off
  double part_diameter = kMissing;        // L9
  double tube_inner_diameter = kMissing;  // L10
  double chamfer = kMissing;              // L11, chamfer at the parted part
  double zero_point = kMissing;           // Z after G59
  ValueOrigins origins;                   // where each value came from
  std::string input_path;                 // the file being converted
  std::string source_folder;              // the run's source folder
  ParameterSet parameter_set = ParameterSet::kCutOff;
  bool abort_all = false;   // the user ended the whole run
  bool abort_file = false;  // the user abandoned the current file
  bool operator==(const PartingParameters&) const = default;
};

// Everything a run keeps between lines and files.
struct RunState {
  ConversionState flags;
  PartingParameters parting;
  double cycle_selector = kMissing;  // the A value of the last G22 word
  bool operator==(const RunState&) const = default;
};

// Asks the user for the values of a cycle that the file never set.
class MissingParameterRequest {
 public:
  virtual ~MissingParameterRequest() = default;

  // Called with `parting.parameter_set` naming the asked set. On return either exactly
  // one of `abort_all` and `abort_file` is set, or both are clear and every value of the
  // asked set holds the number the user entered.
  virtual void request_missing_parameters(PartingParameters& parting) = 0;

  // Learns that the cycle call on `line_number` became `block` (without its line feed),
  // built from the values of `parting`. Does nothing unless a record of the run is kept.
  virtual void cycle_built(long line_number, std::string_view block,
                           const PartingParameters& parting) {
    (void)line_number, (void)block, (void)parting;
  }
};

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_RUN_STATE_H_
