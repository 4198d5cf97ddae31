/*
 * Holds the table of values that the missing-parameter dialog and prompt walk, plus the two
 * helpers they share. Each row ties a PartingParameters member, through a member pointer, to its
 * set, label and message: six rows belong to the cut-off set and three to the part geometry.
 * asked_set picks which rows a request uses, and read_entry checks one typed entry.
 */
#include "frontend/missing_parameter_fields.h"

#include "engine/number.h"

namespace tx8conv {

// Adding a field means raising the size both here and in the header's declaration, and keeping
// rows of one set together in checking order.
const std::array<MissingParameterField, 9> kMissingParameterFields = {{
    {&PartingParameters::material_diameter, ParameterSet::kCutOff, "Materialdurchmesser",
     "Materialdurchmesser ist ungültig.\rBitte nochmal eingeben."},
    {&PartingParameters::parting_feed, ParameterSet::kCutOff, "Vorschub zum Abstechen",
     "Vorschub zum Abstechen ist ungültig.\rBitte nochmal eingeben."},
    {&PartingParameters::part_length, ParameterSet::kCutOff, "Teilelänge",
     "Teilelänge ist ungültig.\rBitte nochmal eingeben."},
    {&PartingParameters::parting_speed, ParameterSet::kCutOff, "Drehzahl zum Abstechen",
     "Die Drehzahl ist ungültig.\rBitte nochmal eingeben."},
    {&PartingParameters::parting_tool_width, ParameterSet::kCutOff, "Abstechstahlbreite",
     "Abstechstahlbreite ist ungültig.\rBitte nochmal eingeben."},
    {&PartingParameters::zero_point, ParameterSet::kCutOff, "Nullpunktwert",
     "Nullpunktwert ist ungültig.\rBitte nochmal eingeben."},
    {&PartingParameters::part_diameter, ParameterSet::kPartGeometry,
     "Teiledurchmesser zum Abstechen",
     "Teiledurchmesser zum Abstechen ist ungültig.\rBitte nochmal eingeben."},
    {&PartingParameters::tube_inner_diameter, ParameterSet::kPartGeometry, "Rohrinnendurchmesser",
     "Rohrinnendurchmesser ist ungültig.\rBitte nochmal eingeben."},
    {&PartingParameters::chamfer, ParameterSet::kPartGeometry, "Fase am abgestochenen Teil",
     "Abstechfase ist ungültig.\rBitte nochmal eingeben."},
}};

ParameterSet asked_set(const PartingParameters& parting) {
  // Only kCutOff maps to itself; any other set value falls to kPartGeometry.
  return parting.parameter_set == ParameterSet::kCutOff ? ParameterSet::kCutOff
                                                        : ParameterSet::kPartGeometry;
}

bool read_entry(std::string_view text, double& value) {
  // read_number moves position past what it read, so comparing it with the size rejects trailing
  // text such as "40 ", while value keeps the 40 already read.
  std::size_t position = 0;
  return read_number(text, position, value) && position == text.size();
}

}  // namespace tx8conv
