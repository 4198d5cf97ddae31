// The command line's side of a batch run: progress, messages, questions and the closing
// summary on a text terminal, and the changed lines of a dry run.
//
// Everything for the user goes to the error stream; the output stream carries only the
// changed lines of a dry run ("--- NAME" before a file's first change, then "-N: before"
// and "+N: after" with the input line number), so that it can be piped on. When the error
// stream is a terminal the progress is one line that is rewritten for every file;
// otherwise every file gets a line of its own. Quiet mode keeps only what is wrong:
// failures, abandoned files, an output that the end of the run left incomplete, and
// messages other than the run's three closing messages.
//
// Questions are asked only where someone can answer: the error question of the run is
// put when the input stream is a terminal and is otherwise answered No (go on). Missing
// cycle values are asked, abandon the file or end the run, as the mode says; asked values
// are read from the input stream whether or not it is a terminal, so that a script can
// give them.
#ifndef TX8CONV_CLI_TERMINAL_FRONT_END_H_
#define TX8CONV_CLI_TERMINAL_FRONT_END_H_

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "engine/batch.h"

namespace tx8conv {

// How a missing-parameter request is served.
enum class MissingValuesMode {
  kAsk,    // ask for the values (see cli/missing_values_prompt.h)
  kSkip,   // abandon every file that needs an answer
  kAbort,  // end the run at the first such file
};

// The streams of the process and whether a person sits at them.
struct TerminalStreams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool in_is_terminal = false;
  bool err_is_terminal = false;
};

// How the run is shown.
struct TerminalOptions {
  MissingValuesMode missing = MissingValuesMode::kSkip;
  bool quiet = false;
  bool dry_run = false;  // nothing is written, so no output can be left incomplete
};

class TerminalFrontEnd final : public RunFrontEnd, public LineObserver {
 public:
  TerminalFrontEnd(TerminalStreams streams, TerminalOptions options);

  void show_progress(std::string_view input_path, std::size_t index, std::size_t count) override;
  void show_message(std::string_view text) override;
  bool ask_yes_no(std::string_view text) override;
  void file_finished(const FileOutcome& outcome) override;
  void request_missing_parameters(PartingParameters& parting) override;
  void line_changed(long line_number, std::string_view before, std::string_view after) override;

  // Prints the totals of a run that matched files, with `elapsed_seconds`, and a warning for
  // every subroutine call that the map could not translate in a file that was written.
  // Prints nothing in quiet mode.
  void print_summary(const BatchSummary& summary, double elapsed_seconds);

  // Says that the signal `number` ended the run, also in quiet mode.
  void report_interrupt(int number);

 private:
  // The subroutine calls of one written file that reach the TX8D control unchanged.
  struct UnmappedCalls {
    std::string input_path;
    std::vector<UnmappedCall> kept;
    long total = 0;
  };

  // Removes the rewritten progress line, so that other text starts on a clean line.
  void end_progress_line();
  // Writes `text` as a message of its own on the error stream.
  void report(std::string_view text);

  TerminalStreams streams_;
  TerminalOptions options_;
  bool progress_line_shown_ = false;
  std::string current_name_;  // of the file being converted
  bool current_name_shown_ = false;
  std::vector<UnmappedCalls> unmapped_;
};

}  // namespace tx8conv

#endif  // TX8CONV_CLI_TERMINAL_FRONT_END_H_
