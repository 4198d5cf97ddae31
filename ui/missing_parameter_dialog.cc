/*
 * Runs the missing-parameter dialog against a DialogView. open fills and enables the fields from
 * the lent PartingParameters, and on_command dispatches OK, Cancel and view-file. accept writes
 * the asked set back and closes the view with 1, while abort sets one abort flag and closes it
 * with 0.
 */
#include "ui/missing_parameter_dialog.h"

#include <string>

#include "engine/number.h"
#include "frontend/missing_parameter_fields.h"
#include "ui/dialog_layouts.h"
#include "ui/missing_parameter_controls.h"

namespace tx8conv {

MissingParameterDialog::MissingParameterDialog(DialogView& view, ShellServices& shell,
                                               PartingParameters& parting)
    : view_(view), shell_(shell), parting_(parting) {}

void MissingParameterDialog::open() {
  const ParameterSet asked = asked_set(parting_);
  for (const MissingParameterField& field : kMissingParameterFields) {
    const double value = parting_.*field.value;
    // Only non-negative values are written, so a negative value leaves the field's text as it was,
    // empty in a fresh view.
    if (value >= 0) view_.set_control_text(control_of(field), format_g(value));
    // Fields of the other set are disabled, and accept skips them too, so their texts are never
    // read.
    view_.set_enabled(control_of(field), field.set == asked);
  }
  view_.set_title(parting_.input_path);
  // Clearing the flags here means a later close through OK reports no abort.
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
  for (const MissingParameterField& field : kMissingParameterFields) {
    if (field.set != asked) continue;
    // Fields are read in kMissingParameterFields order, and the first rejected one stops the loop,
    // so later fields are not stored.
    const std::string text = view_.control_text(control_of(field), kFieldCapacity);
    // Whatever number starts the text is stored, also when the entry is rejected.
    if (!read_entry(text, parting_.*field.value)) {
      view_.show_message_box(
          {std::string(field.invalid_message), "", MessageButtons::kOk, MessageIcon::kWarning});
      return;
    }
  }
  // Reached only when every field of the asked set was accepted.
  view_.close(1);
}

void MissingParameterDialog::abort() {
  const bool end_run = view_.show_message_box(
      {std::string(kAbortRunQuestion), "", MessageButtons::kYesNo, MessageIcon::kQuestion});
  // Yes ends the whole run and No abandons only this file, so exactly one flag is set.
  parting_.abort_all = end_run;
  parting_.abort_file = !end_run;
  view_.close(0);
}

}  // namespace tx8conv
