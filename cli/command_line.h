// The command line of tx8conv: its options, the remembered dialog inputs for every option
// that is not given, and the dialog's checks before a run.
//
// Options not given take their values from the saved options "konvkonf.cfg" in the current
// folder (or the file named by --options), or the dialog's defaults, so that a bare
// "tx8conv" repeats the last dialog run. The command line never writes that file.
//
// The options file and the subroutine map are read only when they are regular files
// within their bounds (settings/saved_options.h, engine/subroutine_map.h). A file named
// by --options that is missing or not read is an error. "konvkonf.cfg" may be missing;
// when it is there but not read (a FIFO, a folder, a file too large or unreadable), a
// warning says that the defaults apply. A map that is there but not read is an error, since
// the run would silently map nothing; a missing map named by --map is a warning.
//
// prepare_run checks in the dialog's order: the source folder, the target folder, the
// mask, the extension, then the prefix and suffix texts, and stops at the first failure.
// Unlike the dialog it writes nothing before every check has passed: a missing target
// folder whose parent exists is created only then (never in a dry run). A prefix or suffix
// that does not decode is an error here, not a silent nothing. Folders and the mask are
// used as given; they need not be Windows-1252, since nothing is saved.
#ifndef TX8CONV_CLI_COMMAND_LINE_H_
#define TX8CONV_CLI_COMMAND_LINE_H_

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/terminal_front_end.h"
#include "engine/batch.h"
#include "record/answers.h"
#include "record/recording_front_end.h"
#include "record/run_record.h"

namespace tx8conv {

// The subroutine map in the current folder, unless --map names another.
inline constexpr std::string_view kDefaultMapFileName = "Varsik.INI";

// The exit statuses of tx8conv.
inline constexpr int kExitAllConverted = 0;  // every matching file (possibly none) converted
inline constexpr int kExitIncomplete = 1;    // a file failed or was abandoned, or the run ended
inline constexpr int kExitInvalid = 2;       // bad arguments or a failed check; nothing written

// The options as given; an empty optional was not given.
struct CommandLineArguments {
  std::optional<std::string> source_folder;
  std::optional<std::string> target_folder;
  std::optional<std::string> file_mask;
  std::optional<std::string> extension;
  std::optional<std::string> prefix;  // in escape notation
  std::optional<std::string> suffix;  // in escape notation
  std::optional<bool> remove_m40_m41;
  std::optional<std::string> map_file;
  std::optional<std::string> options_file;
  std::optional<MissingValuesMode> missing;
  std::optional<int> threads;               // worker threads; 0: none
  std::optional<std::string> report_file;   // .json or .html
  std::optional<std::string> answers_file;  // an earlier run's JSON record
  bool dry_run = false;
  bool check = false;  // compare each conversion with the existing output, write nothing
  bool quiet = false;
};

enum class ParseStatus {
  kRun,       // the arguments are read
  kShowText,  // help or version: print the text on standard output and end with 0
  kInvalid,   // print the text on standard error and end with kExitInvalid
};

struct ParsedCommandLine {
  ParseStatus status = ParseStatus::kRun;
  CommandLineArguments arguments;
  std::string text;
};

// Reads the arguments that follow the program name.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

// What the process around the run looks like.
struct RunEnvironment {
  std::string startup_folder;  // the current folder, with a separator at its end
  bool stdin_is_terminal = false;
};

// Something to tell the user before the run.
struct Notice {
  enum class Kind { kError, kWarning, kNote };
  Kind kind;
  std::string text;  // German; "\r" starts a new line
};

// A run ready to start, or the reason why it cannot.
struct PreparedRun {
  bool ready = false;
  std::vector<Notice> notices;  // in the order they arose; an error ends the list
  ConversionRun run;
  MissingValuesMode missing = MissingValuesMode::kSkip;
  bool quiet = false;
  RunMode mode = RunMode::kConvert;
  std::string report_path;              // empty: no record
  std::optional<AnswerBook> answers;    // from --answers
  std::vector<RecordedOption> options;  // every option of the run, for the record
};

// Fills in the defaults and runs the checks described above; creates the target folder
// when every check passed and it is missing.
PreparedRun prepare_run(const CommandLineArguments& arguments, const RunEnvironment& environment);

// Writes the notices to `err`, the notes only when not `quiet`.
void print_notices(const std::vector<Notice>& notices, bool quiet, std::ostream& err);

// The exit status for a finished run: 128 and the signal's number for an interrupted one.
int exit_status(const BatchSummary& summary);

// The line that a check prints for an output that is not current.
std::string check_line(const CheckFinding& finding);

}  // namespace tx8conv

#endif  // TX8CONV_CLI_COMMAND_LINE_H_
