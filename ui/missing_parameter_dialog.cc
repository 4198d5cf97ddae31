#include "ui/missing_parameter_dialog.h"

#include <string>

#include "engine/number.h"
#include "ui/dialog_layouts.h"

namespace tx8conv {
namespace {

struct ParameterField {
  int id;
  double PartingParameters::*value;
  ParameterSet set;
  std::string_view invalid_message;
};

// In the order in which OK checks them, which is also their order on the screen.
constexpr ParameterField kParameterFields[] = {
    {kMaterialDiameterField, &PartingParameters::material_diameter, ParameterSet::kCutOff,
     "Materialdurchmesser ist ungültig.\rBitte nochmal eingeben."},
    {kPartingFeedField, &PartingParameters::parting_feed, ParameterSet::kCutOff,
     "Vorschub zum Abstechen ist ungültig.\rBitte nochmal eingeben."},
    {kPartLengthField, &PartingParameters::part_length, ParameterSet::kCutOff,
     "Teilelänge ist ungültig.\rBitte nochmal eingeben."},
    {kPartingSpeedField, &PartingParameters::parting_speed, ParameterSet::kCutOff,
     "Die Drehzahl ist ungültig.\rBitte nochmal eingeben."},
    {kPartingToolWidthField, &PartingParameters::parting_tool_width, ParameterSet::kCutOff,
     "Abstechstahlbreite ist ungültig.\rBitte nochmal eingeben."},
    {kZeroPointField, &PartingParameters::zero_point, ParameterSet::kCutOff,
     "Nullpunktwert ist ungültig.\rBitte nochmal eingeben."},
    {kPartDiameterField, &PartingParameters::part_diameter, ParameterSet::kPartGeometry,
     "Teiledurchmesser zum Abstechen ist ungültig.\rBitte nochmal eingeben."},
    {kTubeInnerDiameterField, &PartingParameters::tube_inner_diameter, ParameterSet::kPartGeometry,
     "Rohrinnendurchmesser ist ungültig.\rBitte nochmal eingeben."},
    {kChamferField, &PartingParameters::chamfer, ParameterSet::kPartGeometry,
     "Abstechfase ist ungültig.\rBitte nochmal eingeben."},
};

// Anything but the cut-off set asks for the part geometry.
ParameterSet asked_set(const PartingParameters& parting) {
  return parting.parameter_set == ParameterSet::kCutOff ? ParameterSet::kCutOff
                                                        : ParameterSet::kPartGeometry;
}

}  // namespace

MissingParameterDialog::MissingParameterDialog(DialogView& view, ShellServices& shell,
                                               PartingParameters& parting)
    : view_(view), shell_(shell), parting_(parting) {}

void MissingParameterDialog::open() {
  const ParameterSet asked = asked_set(parting_);
  for (const ParameterField& field : kParameterFields) {
    const double value = parting_.*field.value;
    if (value >= 0) view_.set_control_text(field.id, format_g(value));
    view_.set_enabled(field.id, field.set == asked);
  }
  view_.set_title(parting_.input_path);
  parting_.abort_all = false;
  parting_.abort_file = false;
}

void MissingParameterDialog::on_command(int id) {
  switch (id) {
    case kOkButton:
      accept();
      break;
    case kCancelButton:
      abort();
      break;
    case kViewFileButton:
      shell_.open_in_editor(parting_.input_path, parting_.source_folder);
      break;
    default:
      break;
  }
}

void MissingParameterDialog::accept() {
  const ParameterSet asked = asked_set(parting_);
  for (const ParameterField& field : kParameterFields) {
    if (field.set != asked) continue;
    const std::string text = view_.control_text(field.id, kFieldCapacity);
    std::size_t position = 0;
    // The whole text must be one number; whatever number starts it is stored regardless.
    if (!read_number(text, position, parting_.*field.value) || position != text.size()) {
      view_.show_message_box(
          {std::string(field.invalid_message), "", MessageButtons::kOk, MessageIcon::kWarning});
      return;
    }
  }
  view_.close(1);
}

void MissingParameterDialog::abort() {
  const bool end_run = view_.show_message_box(
      {std::string(kAbortRunQuestion), "", MessageButtons::kYesNo, MessageIcon::kQuestion});
  parting_.abort_all = end_run;
  parting_.abort_file = !end_run;
  view_.close(0);
}

}  // namespace tx8conv
