// The parting-off cycle: parameter words and the zero point are captured while a file is
// converted, and each G22 cycle call becomes one complete G217 or G251 block.
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/number.h"
#include "engine/rules.h"

namespace tx8conv {
namespace {

constexpr double kPi = 3.141592653589793;

// A cycle block assembled on the stack and copied into the line once: each value is
// written in place, with no string per value or per join.
class BlockText {
 public:
  void add(std::string_view text) {
    std::memcpy(bytes_ + size_, text.data(), text.size());
    size_ += text.size();
  }
  // Adds `value`, which the block writes at `place` of the run's repeated values (when
  // there are any).
  void add_value(double value, std::size_t place, RepeatedValues* repeated) {
    const std::span<char, kFormatGBufferSize> room(bytes_ + size_, kFormatGBufferSize);
    size_ += repeated ? repeated->write(place, value, room) : write_g(value, room);
  }
  std::string_view text() const { return {bytes_, size_}; }

 private:
  // The longest block: the G217 head, six values with their room to write in, and five
  // letters.
  char bytes_[9 + 6 * kFormatGBufferSize + 5];
  std::size_t size_ = 0;
};

// The places of the run's repeated values that each block's values take.
constexpr std::size_t kCutOffPlaces = 0;        // six
constexpr std::size_t kPartGeometryPlaces = 6;  // three
static_assert(kPartGeometryPlaces + 3 <= RepeatedValues::kPlaces);

// Makes `line` the block of `words` (at most the six of the G217 block), each a text and
// the value written after it, with a line feed of its own. The values take the places of
// the run's repeated values from `first_place` on.
void write_block(LineText& line, LineContext& context, std::size_t first_place,
                 std::initializer_list<std::pair<std::string_view, double>> words) {
  BlockText block;
  std::size_t place = first_place;
  for (const auto& [text, value] : words) {
    block.add(text);
    block.add_value(value, place++, context.cycle_values);
  }
  line.replace(0, line.size(), block.text());
  line.end_with_line_feed();
}

// The field that each parameter word fills, L1 to L12; none for L4, L5, L6 and L12. A
// table rather than a switch: the words of a program follow no order that a jump could
// be predicted by.
constexpr std::array<double PartingParameters::*, 12> kParameterFields = {
    &PartingParameters::material_diameter,    // L1
    &PartingParameters::part_length,          // L2
    &PartingParameters::parting_tool_width,   // L3
    nullptr,                                  // L4
    nullptr,                                  // L5
    nullptr,                                  // L6
    &PartingParameters::parting_speed,        // L7, spindle speed for parting off
    &PartingParameters::parting_feed,         // L8
    &PartingParameters::part_diameter,        // L9
    &PartingParameters::tube_inner_diameter,  // L10
    &PartingParameters::chamfer,              // L11
    nullptr,                                  // L12
};
static_assert(static_cast<int>(CommandCode::kL12) - static_cast<int>(CommandCode::kL1) == 11);

// Where each field of kParameterFields keeps its origin.
constexpr std::array<long ValueOrigins::*, 12> kParameterOrigins = {
    &ValueOrigins::material_diameter,
    &ValueOrigins::part_length,
    &ValueOrigins::parting_tool_width,
    nullptr,
    nullptr,
    nullptr,
    &ValueOrigins::parting_speed,
    &ValueOrigins::parting_feed,
    &ValueOrigins::part_diameter,
    &ValueOrigins::tube_inner_diameter,
    &ValueOrigins::chamfer,
    nullptr,
};

// The values that each set asks for, with their origins.
struct AskedValue {
  double PartingParameters::*value;
  long ValueOrigins::*origin;
};
constexpr std::array<AskedValue, 6> kCutOffValues = {{
    {&PartingParameters::material_diameter, &ValueOrigins::material_diameter},
    {&PartingParameters::part_length, &ValueOrigins::part_length},
    {&PartingParameters::parting_tool_width, &ValueOrigins::parting_tool_width},
    {&PartingParameters::parting_speed, &ValueOrigins::parting_speed},
    {&PartingParameters::parting_feed, &ValueOrigins::parting_feed},
    {&PartingParameters::zero_point, &ValueOrigins::zero_point},
}};
constexpr std::array<AskedValue, 3> kPartGeometryValues = {{
    {&PartingParameters::part_diameter, &ValueOrigins::part_diameter},
    {&PartingParameters::tube_inner_diameter, &ValueOrigins::tube_inner_diameter},
    {&PartingParameters::chamfer, &ValueOrigins::chamfer},
}};

// Marks the values of `asked` that a request gave anew as typed by the user, unless the
// request named another origin: those that were missing and those it changed.
template <std::size_t kCount>
void mark_given_values(const std::array<AskedValue, kCount>& asked, const PartingParameters& before,
                       PartingParameters& after) {
  for (const AskedValue& field : asked) {
    long& origin = after.origins.*field.origin;
    const bool given = before.*field.value < 0 || before.*field.value != after.*field.value;
    if (given && origin == before.origins.*field.origin) origin = kTypedByUser;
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
  parting.origins.cycle_line = context.current_line_number();
  const PartingParameters before = parting;
  context.responder->request_missing_parameters(parting);
  if (parting.abort_all || parting.abort_file) return false;
  if (set == ParameterSet::kCutOff)
    mark_given_values(kCutOffValues, before, parting);
  else
    mark_given_values(kPartGeometryValues, before, parting);
  return true;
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

void apply_parameter_word_rule(LineText& line, std::size_t& pos, CommandCode code,
                               LineContext& context) {
  RunState& run = context.run;
  run.flags.comment_out = true;
  const auto word =
      static_cast<std::size_t>(static_cast<int>(code) - static_cast<int>(CommandCode::kL1));
  if (double PartingParameters::*field = kParameterFields[word]) {
    run.parting.*field = read_value_after_slash(line.view(), pos);
    if (context.track_origins)
      run.parting.origins.*kParameterOrigins[word] = context.current_line_number();
  }
}

void apply_zero_point_rule(LineText& line, std::size_t& pos, LineContext& context) {
  context.run.parting.zero_point = read_value_after_letter(line.view(), pos, 'Z');
  if (context.track_origins) context.run.parting.origins.zero_point = context.current_line_number();
}

ScanStatus apply_cycle_rule(LineText& line, std::size_t& pos, LineContext& context) {
  RunState& run = context.run;
  run.cycle_selector = read_value_after_letter(line.view(), pos, 'A');
  const PartingParameters& p = run.parting;

  if (run.cycle_selector == 8300) {
    if (cut_off_values_missing(p) && !ask_for_missing_values(ParameterSet::kCutOff, context))
      return ScanStatus::kStopped;
    const std::optional<double> speed = cutting_speed(p);
    if (!speed) return ScanStatus::kSpeedOutOfRange;
    write_block(line, context, kCutOffPlaces,
                {{"N217G217D", p.material_diameter},
                 {"F", p.parting_feed},
                 {"T", p.part_length},
                 {"V", *speed},
                 {"W", p.parting_tool_width},
                 {"Z", p.zero_point}});
  } else if (is_part_geometry_selector(run.cycle_selector)) {
    if (part_geometry_values_missing(p) &&
        !ask_for_missing_values(ParameterSet::kPartGeometry, context))
      return ScanStatus::kStopped;
    write_block(line, context, kPartGeometryPlaces,
                {{"N251G251A", p.part_diameter}, {"B", p.tube_inner_diameter}, {"E", p.chamfer}});
  } else {
    return ScanStatus::kHandled;
  }
  if (context.responder)
    context.responder->cycle_built(context.current_line_number(), line.view(), p);
  if (context.stats) ++context.stats->cycles_built;
  return ScanStatus::kHandled;
}

}  // namespace tx8conv
