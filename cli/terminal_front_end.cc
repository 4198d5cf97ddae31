/*
 * Serves the run's callbacks on three streams: progress, messages, questions and the closing
 * summary go to the error stream, changed lines go to the output stream, and answers come from the
 * input. On a terminal the progress line is written without a line end and marked as shown, and
 * every other write first calls end_progress_line to erase it. Elsewhere each progress step is a
 * line of its own. show_progress records the file name that line_changed writes once as a header,
 * and file_finished gathers the unmapped calls that print_summary lists after its totals.
 */
#include "cli/terminal_front_end.h"

#include <cstdio>
#include <istream>
#include <ostream>

#include "base/native_path.h"
#include "cli/missing_values_prompt.h"
#include "settings/cp1252.h"

namespace tx8conv {
namespace {

// Erases the terminal line the cursor stands on and returns to its start.
constexpr std::string_view kEraseLine = "\r\033[K";

// True for the run's messages about its end, which quiet mode keeps back.
// The run's closing messages, which may go on with lines about the subroutine map.
bool is_closing_message(std::string_view text) {
  return text == kNoFilesMessage || text.starts_with(kRunSucceededMessage) ||
         text.starts_with(kRunEndedMessage);
}

// The name of the entry at the end of `path`.
std::string bare_name(std::string_view path) {
  // With no separator the whole text is the name: "/nc/PART.CNC" gives "PART.CNC", and "PART.CNC"
  // stays as it is.
  const std::size_t separator = path.find_last_of(kPathSeparators);
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

// A piece of NC text as a terminal shows it: without its line feed, in UTF-8.
std::string shown_piece(std::string_view piece) {
  if (!piece.empty() && piece.back() == '\n') piece.remove_suffix(1);
  return cp1252_to_utf8(piece);
}

// The words separated by commas.
std::string joined(const std::vector<std::string_view>& words) {
  std::string text;
  for (const std::string_view word : words) {
    if (!text.empty()) text += ", ";
    text += word;
  }
  return text;
}

// Seconds with two decimals and a decimal comma.
std::string german_seconds(double seconds) {
  char buffer[32];
  // For 1.234 this gives "1.23", which the loop turns into "1,23 s".
  std::snprintf(buffer, sizeof buffer, "%.2f", seconds);
  std::string text = buffer;
  for (char& c : text)
    if (c == '.') c = ',';
  return text + " s";
}

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(TerminalStreams streams, TerminalOptions options)
    : streams_(streams), options_(options) {}

void TerminalFrontEnd::end_progress_line() {
  if (!progress_line_shown_) return;
  streams_.err << kEraseLine << std::flush;
  progress_line_shown_ = false;
}

void TerminalFrontEnd::report(std::string_view text) {
  end_progress_line();
  // terminal_text turns each "\r" into a line feed, so a message built with "\r", as in
  // request_missing_parameters, prints on two lines.
  streams_.err << terminal_text(text) << "\n" << std::flush;
}

void TerminalFrontEnd::show_progress(std::string_view input_path, std::size_t index,
                                     std::size_t count) {
  // The name is kept even in quiet mode, so that line_changed can still head each file's changes;
  // clearing the shown flag makes that header appear once per file.
  current_name_ = bare_name(input_path);
  current_name_shown_ = false;
  if (options_.quiet) return;
  std::ostream& err = streams_.err;
  if (streams_.err_is_terminal) err << kEraseLine;
  err << "Datei " << index << " von " << count << ": " << input_path;
  if (streams_.err_is_terminal) {
    progress_line_shown_ = true;
  } else {
    err << "\n";
  }
  err << std::flush;
}

void TerminalFrontEnd::show_message(std::string_view text) {
  if (options_.quiet && is_closing_message(text)) return;
  report(text);
}

bool TerminalFrontEnd::ask_yes_no(std::string_view text) {
  // When the input is not a terminal, no question is printed and the answer is No.
  if (!streams_.in_is_terminal) return false;  // nobody could answer: go on
  end_progress_line();
  return ask_yes_no_question(terminal_text(text), streams_.in, streams_.err, false);
}

void TerminalFrontEnd::file_finished(const FileOutcome& outcome) {
  switch (outcome.status) {
    case ConvertStatus::kRunEnded:
      // The run keeps what was written up to the end; a lathe must not get it unawares.
      if (!options_.dry_run)
        report("Achtung: Die Zieldatei " + outcome.output_path +
               " ist unvollständig, sie endet vor dem Satz, bei dem abgebrochen wurde.");
      // After its warning, a run that ended still lists its unmapped calls, as a finished file
      // does.
      [[fallthrough]];
    case ConvertStatus::kOk:
      if (outcome.stats.calls_unmapped > 0)
        unmapped_.push_back(
            {outcome.input_path, outcome.stats.unmapped_calls, outcome.stats.calls_unmapped});
      break;
    case ConvertStatus::kAbandoned:
      break;  // the request has said why
    default:
      report("Fehler: " + outcome.input_path + ": " + outcome.cause);
      break;
  }
}

void TerminalFrontEnd::request_missing_parameters(PartingParameters& parting) {
  // The flags are cleared first so that a flag left from an earlier request cannot end this file.
  // In ask mode the answers are echoed when the input is not a terminal.
  parting.abort_all = parting.abort_file = false;
  if (options_.missing == MissingValuesMode::kAsk) {
    end_progress_line();
    prompt_missing_values(parting, streams_.in, streams_.err, !streams_.in_is_terminal);
    return;
  }
  // Any mode other than kAsk and kAbort skips the file.
  const bool end_run = options_.missing == MissingValuesMode::kAbort;
  (end_run ? parting.abort_all : parting.abort_file) = true;
  report("Es fehlen Werte zur Konvertierung der Datei " + parting.input_path + ": " +
         joined(missing_labels(parting)) +
         (end_run ? ".\rDie Konvertierung wird abgebrochen." : ".\rDie Datei wird übersprungen."));
}

void TerminalFrontEnd::line_changed(long line_number, std::string_view before,
                                    std::string_view after) {
  end_progress_line();
  std::ostream& out = streams_.out;
  if (!current_name_shown_) {
    out << "--- " << current_name_ << "\n";
    current_name_shown_ = true;
  }
  out << "-" << line_number << ": " << shown_piece(before) << "\n"
      << "+" << line_number << ": " << shown_piece(after) << "\n"
      << std::flush;
}

void TerminalFrontEnd::print_summary(const BatchSummary& summary, double elapsed_seconds) {
  end_progress_line();
  // The progress line is erased even when nothing else is printed.
  if (options_.quiet || summary.matched == 0) return;
  std::ostream& err = streams_.err;
  err << "Dateien: " << summary.converted << " konvertiert, " << summary.failed
      << " fehlgeschlagen, " << summary.abandoned << " abgebrochen\n"
      << "Geänderte Zeilen: " << summary.lines_changed
      << ", erzeugte Abstechzyklen: " << summary.cycles_built
      << ", umgesetzte Unterprogrammaufrufe: " << summary.calls_mapped << "\n"
      << "Dauer: " << german_seconds(elapsed_seconds) << "\n";
  if (options_.dry_run) err << "Probelauf: keine Datei wurde geschrieben oder gelöscht.\n";
  for (const UnmappedCalls& file : unmapped_) {
    for (const UnmappedCall& call : file.kept) {
      err << "Warnung: " << file.input_path << ", Zeile " << call.line_number << ": ";
      if (call.digits.empty()) {
        err << "Unterprogrammaufruf ohne Nummer";
      } else {
        err << "Unterprogramm " << call.digits;
      }
      err << " hat keine Zuordnung und bleibt unverändert.\n";
    }
    // When a file had more unmapped calls than it kept, one more line counts the others: a total
    // of 30 with 20 kept gives "10 weitere".
    const long rest = file.total - static_cast<long>(file.kept.size());
    if (rest > 0)
      err << "Warnung: " << file.input_path << ": " << rest
          << " weitere Unterprogrammaufrufe ohne Zuordnung.\n";
  }
  err << std::flush;
}

void TerminalFrontEnd::report_interrupt(int number) {
  report("Der Lauf wurde durch das Signal " + std::to_string(number) +
         " beendet. Die Datei in Arbeit wurde fertig geschrieben oder verworfen; keine Datei "
         "blieb halb geschrieben zurück.");
}

}  // namespace tx8conv
