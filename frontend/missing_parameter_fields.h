// The values that a missing-parameter request asks for, as the missing-parameter dialog
// and the command line's prompt both show and check them. Which dialog control holds a
// value is the dialog's own business (ui/missing_parameter_controls.h).
//
// An entry is valid when its whole text is one number as read_number reads it: '40',
// '0.08', '12.', '.5', '.' and '-3' are; an empty text, '+5', ' 40', '1,5' and '1e3' are not.
#ifndef TX8CONV_FRONTEND_MISSING_PARAMETER_FIELDS_H_
#define TX8CONV_FRONTEND_MISSING_PARAMETER_FIELDS_H_

#include <array>
#include <string_view>

#include "engine/run_state.h"

namespace tx8conv {

struct MissingParameterField {
  double PartingParameters::*value;
  ParameterSet set;
  std::string_view label;            // the dialog's label of the field
  std::string_view invalid_message;  // shown for an invalid entry; "\r" starts a new line
};

// The nine values; within each set in the order in which they are checked, top to bottom.
extern const std::array<MissingParameterField, 9> kMissingParameterFields;

// The question of "Abbruch": Yes ends the whole run, No abandons the file.
inline constexpr std::string_view kAbortRunQuestion =
    "Soll die gesamte Konvertierung abgebrochen werden";

// The set that a request asks for: anything but the cut-off set asks for the part geometry.
ParameterSet asked_set(const PartingParameters& parting);

// Reads an entry as the dialog's OK does: sets `value` to whatever number starts `text`
// (leaving it unchanged when none does) and returns true when the whole text is that number.
bool read_entry(std::string_view text, double& value);

}  // namespace tx8conv

#endif  // TX8CONV_FRONTEND_MISSING_PARAMETER_FIELDS_H_
