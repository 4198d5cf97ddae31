#include "cli/missing_values_prompt.h"

#include <istream>
#include <limits>
#include <optional>
#include <ostream>

#include "engine/number.h"

namespace tx8conv {
namespace {

constexpr std::string_view kAbortWord = "abbruch";

// True when `text` equals `lower_case_word` with ASCII letters in either case.
bool equals_ignoring_case(std::string_view text, std::string_view lower_case_word) {
  if (text.size() != lower_case_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c =
        text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower_case_word[i]) return false;
  }
  return true;
}

// An answer line, or the fact that it was longer than an answer may be.
struct Answer {
  std::string text;
  bool too_long = false;
};

// Reads one answer line, without the line end (a carriage return before the line feed is
// part of the line end, as a file written on Windows has it). Keeps at most kLongestAnswer
// bytes of it: the rest of a longer line is skipped unread, so that no line costs more
// memory than that. Returns nullopt at the end of the input.
std::optional<Answer> read_answer(std::istream& in, std::ostream& out, bool echo) {
  Answer answer;
  bool any = false;  // a line end or a byte was read
  char c;
  while (in.get(c)) {
    any = true;
    if (c == '\n') break;
    // One byte more than an answer holds, for the carriage return of a line end.
    if (answer.text.size() > kLongestAnswer) {
      answer.too_long = true;
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      break;
    }
    answer.text += c;
  }
  if (!any) {
    if (echo) out << "\n";
    return std::nullopt;
  }
  if (!answer.too_long && !answer.text.empty() && answer.text.back() == '\r')
    answer.text.pop_back();
  if (answer.text.size() > kLongestAnswer) answer.too_long = true;
  if (echo) out << answer.text << (answer.too_long ? "...\n" : "\n");
  return answer;
}

// Asks for one field until its answer is valid: a number, or nothing to keep a present
// value as it is. Returns false when the user wants to stop.
bool ask_value(const MissingParameterField& field, double& value, std::istream& in,
               std::ostream& out, bool echo) {
  const bool present = value >= 0;
  for (;;) {
    out << field.label;
    if (present) out << " [" << format_g(value) << "]";
    out << ": " << std::flush;
    const std::optional<Answer> answer = read_answer(in, out, echo);
    if (!answer || equals_ignoring_case(answer->text, kAbortWord)) return false;
    if (answer->too_long) {
      out << kAnswerTooLongMessage << "\n";
      continue;
    }
    if (answer->text.empty() && present) return true;
    double entered = value;
    if (read_entry(answer->text, entered)) {
      value = entered;
      return true;
    }
    out << terminal_text(field.invalid_message) << "\n";
  }
}

}  // namespace

std::vector<const MissingParameterField*> fields_of(ParameterSet set) {
  std::vector<const MissingParameterField*> fields;
  for (const MissingParameterField& field : kMissingParameterFields)
    if (field.set == set) fields.push_back(&field);
  return fields;
}

std::vector<std::string_view> missing_labels(const PartingParameters& parting) {
  std::vector<std::string_view> labels;
  for (const MissingParameterField* field : fields_of(parting.parameter_set))
    if (parting.*(field->value) < 0) labels.push_back(field->label);
  return labels;
}

std::string terminal_text(std::string_view message) {
  std::string text(message);
  for (char& c : text)
    if (c == '\r') c = '\n';
  return text;
}

bool ask_yes_no_question(std::string_view question, std::istream& in, std::ostream& out,
                         bool echo_answers) {
  out << question << " [j/N] " << std::flush;
  const std::optional<Answer> answer = read_answer(in, out, echo_answers);
  return answer &&
         (equals_ignoring_case(answer->text, "j") || equals_ignoring_case(answer->text, "ja"));
}

void prompt_missing_values(PartingParameters& parting, std::istream& in, std::ostream& out,
                           bool echo_answers) {
  parting.abort_all = parting.abort_file = false;
  out << "Es fehlen Werte zur Konvertierung der Datei " << parting.input_path << "\n"
      << "Bitte tragen Sie diese nach! (\"" << kAbortWord << "\" bricht ab)\n";
  // Entered values reach the record only together, once every one was accepted.
  PartingParameters entered = parting;
  const std::vector<const MissingParameterField*> fields = fields_of(parting.parameter_set);
  for (const MissingParameterField* field : fields) {
    if (!ask_value(*field, entered.*(field->value), in, out, echo_answers)) {
      const bool end_run = ask_yes_no_question(kAbortRunQuestion, in, out, echo_answers);
      (end_run ? parting.abort_all : parting.abort_file) = true;
      return;
    }
  }
  for (const MissingParameterField* field : fields)
    parting.*(field->value) = entered.*(field->value);
}

}  // namespace tx8conv
