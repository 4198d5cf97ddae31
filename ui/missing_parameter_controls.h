// Which control of the missing-parameter dialog holds which value of a missing-parameter
// request (the values themselves, their labels and order: frontend/missing_parameter_fields.h).
#ifndef TX8CONV_UI_MISSING_PARAMETER_CONTROLS_H_
#define TX8CONV_UI_MISSING_PARAMETER_CONTROLS_H_

#include "frontend/missing_parameter_fields.h"

namespace tx8conv {

// The edit field of the missing-parameter dialog that shows and takes `field`'s value.
int control_of(const MissingParameterField& field);

}  // namespace tx8conv

#endif  // TX8CONV_UI_MISSING_PARAMETER_CONTROLS_H_
