// The parting-off cycle: parameter words and the zero point are captured while a file is
// converted, and each G22 cycle call becomes one complete G217 or G251 block.
#include <cmath>
#include <limits>
#include <string>

#include "engine/number.h"
#include "engine/rules.h"

namespace tx8conv {
namespace {

constexpr double kPi = 3.141592653589793;

// The longest blocks the cycle rule writes: the fixed text and six (three) values of
// format_g's longest form, so that building a block grows the line at most once.
constexpr std::size_t kCutOffBlockCapacity = 16 + 6 * kFormatGBufferSize;
constexpr std::size_t kPartGeometryBlockCapacity = 12 + 3 * kFormatGBufferSize;

// The field that a parameter word fills, or null for L4, L5, L6 and L12.
double* parameter_field(CommandCode code, PartingParameters& parting) {
  switch (code) {
    case CommandCode::kL1:
      return &parting.material_diameter;
    case CommandCode::kL2:
      return &parting.part_length;
    case CommandCode::kL3:
      return &parting.parting_tool_width;
    case CommandCode::kL7:
      return &parting.parting_speed;
    case CommandCode::kL8:
      return &parting.parting_feed;
    case CommandCode::kL9:
      return &parting.part_diameter;
    case CommandCode::kL10:
      return &parting.tube_inner_diameter;
    case CommandCode::kL11:
      return &parting.chamfer;
    default:
      return nullptr;
  }
}

bool cut_off_values_missing(const PartingParameters& p) {
  return p.material_diameter < 0 || p.parting_feed < 0 || p.part_length < 0 ||
         p.parting_speed < 0 || p.parting_tool_width < 0 || p.zero_point < 0;
}

bool part_geometry_values_missing(const PartingParameters& p) {
  return p.part_diameter < 0 || p.tube_inner_diameter < 0 || p.chamfer < 0;
}

bool is_part_geometry_selector(double selector) {
  return selector == 8000 || selector == 8001 || selector == 8002 || selector == 8003;
}

// Asks for the values of `set`. Returns false when the user abandoned the file or the run.
bool ask_for_missing_values(ParameterSet set, LineContext& context) {
  PartingParameters& parting = context.run.parting;
  parting.parameter_set = set;
  context.responder->request_missing_parameters(parting);
  return !parting.abort_all && !parting.abort_file;
}

// The surface speed in metres per minute, rounded half up and truncated toward zero to
// the control's 32-bit integer; nullopt when it does not fit (or is not a number).
std::optional<double> cutting_speed(const PartingParameters& p) {
  const double speed = std::trunc(p.parting_speed * kPi * (0.001 * p.material_diameter) + 0.5);
  if (!(speed >= std::numeric_limits<int>::min() && speed <= std::numeric_limits<int>::max()))
    return std::nullopt;
  return speed;
}

}  // namespace

void apply_parameter_word_rule(std::string_view line, std::size_t& pos, CommandCode code,
                               RunState& run) {
  run.flags.comment_out = true;
  if (double* field = parameter_field(code, run.parting))
    *field = read_value_after_slash(line, pos);
}

void apply_zero_point_rule(std::string_view line, std::size_t& pos, RunState& run) {
  run.parting.zero_point = read_value_after_letter(line, pos, 'Z');
}

ScanStatus apply_cycle_rule(std::string& line, std::size_t& pos, LineContext& context) {
  RunState& run = context.run;
  run.cycle_selector = read_value_after_letter(line, pos, 'A');
  const PartingParameters& p = run.parting;

  if (run.cycle_selector == 8300) {
    if (cut_off_values_missing(p) && !ask_for_missing_values(ParameterSet::kCutOff, context))
      return ScanStatus::kStopped;
    const std::optional<double> speed = cutting_speed(p);
    if (!speed) return ScanStatus::kSpeedOutOfRange;
    // Appended into the line's own storage: no temporary string per value or per join.
    line.clear();
    line.reserve(kCutOffBlockCapacity);
    line += "N217G217D";
    append_g(line, p.material_diameter);
    line += 'F';
    append_g(line, p.parting_feed);
    line += 'T';
    append_g(line, p.part_length);
    line += 'V';
    append_g(line, *speed);
    line += 'W';
    append_g(line, p.parting_tool_width);
    line += 'Z';
    append_g(line, p.zero_point);
    line += '\n';
  } else if (is_part_geometry_selector(run.cycle_selector)) {
    if (part_geometry_values_missing(p) &&
        !ask_for_missing_values(ParameterSet::kPartGeometry, context))
      return ScanStatus::kStopped;
    line.clear();
    line.reserve(kPartGeometryBlockCapacity);
    line += "N251G251A";
    append_g(line, p.part_diameter);
    line += 'B';
    append_g(line, p.tube_inner_diameter);
    line += 'E';
    append_g(line, p.chamfer);
    line += '\n';
  } else {
    return ScanStatus::kHandled;
  }
  if (context.stats) ++context.stats->cycles_built;
  return ScanStatus::kHandled;
}

}  // namespace tx8conv
