// Asking for the values of a parting-off cycle that the file never set, in a text dialog
// on two streams: questions go to `out`, answers come from `in`, one line each.
//
// The questions follow the missing-parameter dialog: every value of the asked set, in the
// dialog's order, with its label and, when present, its value written as "%g" in
// brackets. An answer must be one whole number as the dialog accepts it ('40', '0.08',
// '.5', '-3'; no blanks, no '+', no exponent), or empty: that keeps a present value to the
// last bit, whatever form the brackets show it in (12.3456789 shown as '12.3457', 1000000
// as '1e+06'), and is rejected for a missing one. A rejected answer prints the field's
// message and asks again. An answer holds at most kLongestAnswer characters, as the
// dialog's field does; a longer line is read without being kept, rejected with
// kAnswerTooLongMessage and asked again (a question of Yes or No takes it for No).
// The answer "abbruch" (any case) or the end of the input asks whether to end the whole
// run: "j" or "ja" ends it, anything else abandons the file. The record changes only when
// every value was accepted; exactly one abort flag or none is set on return.
#ifndef TX8CONV_CLI_MISSING_VALUES_PROMPT_H_
#define TX8CONV_CLI_MISSING_VALUES_PROMPT_H_

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_state.h"
#include "frontend/missing_parameter_fields.h"

namespace tx8conv {

// The longest answer line, in bytes: the text the dialog's fields hold.
inline constexpr std::size_t kLongestAnswer = 259;
// Printed for a longer answer line before the question is asked again.
inline constexpr std::string_view kAnswerTooLongMessage =
    "Die Antwort ist zu lang: höchstens 259 Zeichen.";

// The fields of `set`, in the dialog's order.
std::vector<const MissingParameterField*> fields_of(ParameterSet set);

// The labels of the values of the asked set that are missing (below 0) in `parting`.
std::vector<std::string_view> missing_labels(const PartingParameters& parting);

// A message for a terminal: each "\r" that starts a new line in a message box becomes a
// line feed.
std::string terminal_text(std::string_view message);

// Asks `question` followed by " [j/N] " on `out` and reads one line from `in`. Returns
// true for "j" or "ja" in any case; false for anything else and at the end of the input.
bool ask_yes_no_question(std::string_view question, std::istream& in, std::ostream& out,
                         bool echo_answers);

// Serves one missing-parameter request as described above. With `echo_answers` each answer
// is written after its question, so that answers that a script gives show in the dialog.
void prompt_missing_values(PartingParameters& parting, std::istream& in, std::ostream& out,
                           bool echo_answers);

}  // namespace tx8conv

#endif  // TX8CONV_CLI_MISSING_VALUES_PROMPT_H_
