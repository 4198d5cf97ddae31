/*
 * Maps each value of a missing-parameter request to the id of its dialog edit field. It does this
 * by looking the value's member pointer up in a fixed table; a value the table lacks yields 0.
 */
#include "ui/missing_parameter_controls.h"

#include <array>

#include "ui/dialog_layouts.h"

namespace tx8conv {
namespace {

struct FieldControl {
  double PartingParameters::*value;
  int control_id;
};

constexpr std::array<FieldControl, 9> kFieldControls = {{
    {&PartingParameters::material_diameter, kMaterialDiameterField},
    {&PartingParameters::parting_feed, kPartingFeedField},
    {&PartingParameters::part_length, kPartLengthField},
    {&PartingParameters::parting_speed, kPartingSpeedField},
    {&PartingParameters::parting_tool_width, kPartingToolWidthField},
    {&PartingParameters::zero_point, kZeroPointField},
    {&PartingParameters::part_diameter, kPartDiameterField},
    {&PartingParameters::tube_inner_diameter, kTubeInnerDiameterField},
    {&PartingParameters::chamfer, kChamferField},
}};

}  // namespace

// Scans the nine entries in order and matches on the member pointer alone, so the request's label
// and set play no part in the lookup.
int control_of(const MissingParameterField& field) {
  for (const FieldControl& control : kFieldControls)
    if (control.value == field.value) return control.control_id;
  return 0;
}

}  // namespace tx8conv
