// The logic of the dialog that asks for the parting-off values a cycle needs and the file
// never set. It serves one missing-parameter request: it shows the values known so far,
// lets the user fill in the asked set (the six cut-off values or the three part-geometry
// values), and stores them in the PartingParameters record it is lent.
//
// On close either both abort flags are clear and every value of the asked set holds the
// number of its field, or exactly one flag is set: `abort_all` when the user ends the whole
// run, `abort_file` when only this file is abandoned. A rejected OK keeps the dialog open;
// the fields read before the rejected one, and the number at the start of the rejected
// field, are stored all the same, which never reaches an output: an accepted OK stores the
// whole set again, and an abort throws the file's values away.
#ifndef TX8CONV_UI_MISSING_PARAMETER_DIALOG_H_
#define TX8CONV_UI_MISSING_PARAMETER_DIALOG_H_

#include <string_view>

#include "engine/run_state.h"
#include "ui/dialog_view.h"
#include "ui/shell_services.h"

namespace tx8conv {

class MissingParameterDialog {
 public:
  MissingParameterDialog(DialogView& view, ShellServices& shell, PartingParameters& parting);

  // Shows the present values, puts the input path in the title, enables the fields of the
  // asked set only and clears both abort flags.
  void open();
  // Carries out the command of control `id`: 1 checks and stores the asked set and closes
  // with 1, 2 asks whether to end the whole run and closes with 0, 152 shows the input file.
  void on_command(int id);

 private:
  // Stores each field of the asked set; shows the message of the first invalid one.
  void accept();
  void abort();

  DialogView& view_;
  ShellServices& shell_;
  PartingParameters& parting_;
};

}  // namespace tx8conv

#endif  // TX8CONV_UI_MISSING_PARAMETER_DIALOG_H_
