// The batch run: converts every file of a folder that matches a mask into the target
// folder under a new extension, and tells the user how it went.
//
// Everything the run shows or asks goes through a RunFrontEnd, which the dialog program
// and the command line implement: the progress line, an OK box, a Yes/No box and the
// missing-parameter request. The run owns its RunState. Each output appears complete or
// not at all (see convert.h); an abandoned file leaves no output, a run that the user ends
// keeps the current output as far as it was written.
//
// The run never writes two inputs into one output: every input whose output name equals
// another input's, compared as a case-insensitive file system compares names, fails
// without being converted, and an output of that name stays as it was.
//
// Worker threads may convert the next files ahead (engine/parallel/files_ahead.h); what the
// user sees and gets is the same as without them. A worker's failure is never a file's
// outcome: before the run converts a file itself, everything written ahead is released (so
// no temporary file waits in the target folder while a question is open, and no disk space
// or descriptor held ahead makes the run's own conversion fail), and after a file that
// failed for a worker but not for the run, the run goes on without workers.
//
// A run that is interrupted (a signal, see ConversionRun::interrupt) ends before the next
// file, or discards the file in hand if it is not yet written; it shows no closing message.
// Leftover temporary files of killed runs in the target folder are removed when a run
// starts (base/temporary_name.h).
#ifndef TX8CONV_ENGINE_BATCH_H_
#define TX8CONV_ENGINE_BATCH_H_

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/convert.h"
#include "engine/file_faults.h"
#include "engine/file_log.h"

namespace tx8conv {

// The messages of the run, as the user sees them.
inline constexpr std::string_view kNoFilesMessage =
    "Es sind keine Dateien mit der angegebenen Maske vorhanden - fertig.";
inline constexpr std::string_view kRunEndedMessage = "Der Konvertierungsvorgang wurde abgebrochen.";
inline constexpr std::string_view kRunSucceededMessage =
    "Der Konvertierungsvorgang wurde erfolgreich abgeschlossen.";

// The inputs of one batch run.
struct ConversionRun {
  std::string source_folder;
  std::string file_mask;
  std::string target_folder;  // exists when the run starts
  std::string new_extension;  // 1 to 3 characters, no dot
  std::string prefix;         // decoded bytes (empty: none)
  std::string suffix;         // decoded bytes (empty: none)
  std::string map_file_path;  // the subroutine map; a missing file maps nothing
  bool remove_m40_m41 = true;
  bool dry_run = false;              // convert without writing or deleting anything
  LineObserver* observer = nullptr;  // sees every changed line (null: none)
  // Threads that convert the next files while the run takes one after the other: -1 one
  // per processor that the process may use when there are several, 0 none.
  int worker_threads = -1;
  // Set to a signal's number when the run is to end (null: never).
  const std::atomic<int>* interrupt = nullptr;
  FileFaults* faults = nullptr;              // null: the file operations fail only for real
  FileLogDetail log = FileLogDetail::kNone;  // how much of each file's conversion is logged
};

// How one entry of the run ended.
struct FileOutcome {
  std::string name;  // the entry's bare name
  std::string input_path;
  std::string output_path;
  ConvertStatus status = ConvertStatus::kOk;
  std::string cause;  // why the entry was not converted, as the user is told; empty if it was
  FileStats stats;
  // As ConversionRun::log asks, for an entry that was converted or tried (null: nothing
  // logged). Shared: the record keeps it past the run's loop without a copy.
  std::shared_ptr<const FileLog> log;
};

// The log of `outcome`, empty when nothing was logged.
const FileLog& log_of(const FileOutcome& outcome);

// What the run shows and asks; implemented by the dialog program and the command line.
class RunFrontEnd : public MissingParameterRequest {
 public:
  // Shows the input path of the file that is converted now, the `index`-th of `count`.
  virtual void show_progress(std::string_view input_path, std::size_t index, std::size_t count) = 0;
  // Shows a message with an OK button.
  virtual void show_message(std::string_view text) = 0;
  // Asks a question with Yes and No buttons. Returns true for Yes.
  virtual bool ask_yes_no(std::string_view text) = 0;
  // Learns how an entry ended, before any question about it is asked.
  virtual void file_finished(const FileOutcome& outcome) = 0;
};

// The totals of a run.
struct BatchSummary {
  bool folder_unreadable = false;
  std::size_t matched = 0;
  std::size_t converted = 0;
  std::size_t abandoned = 0;
  std::size_t failed = 0;
  bool ended_early = false;  // by the user, in the missing-parameter request or the error question
  int interrupted_by = 0;    // the signal that ended the run, 0 if none
  long lines_changed = 0;
  long cycles_built = 0;
  long calls_mapped = 0;
  long calls_unmapped = 0;
};

// The output file name for the entry `name`: an extension of at most three characters
// (after a dot that is not the first character) is replaced, otherwise `new_extension`
// is appended without a dot.
std::string output_name(std::string_view name, std::string_view new_extension);

// The error question for an entry that could not be converted, with the `cause` on a line
// of its own.
std::string error_question(std::string_view name, std::string_view cause);

// The closing message `message` with the calls that the map left untranslated, if any, and
// then the map file `missing_map` that was looked for but is not there (empty: it is).
std::string closing_message(std::string_view message, long calls_unmapped,
                            std::string_view missing_map);

// The number of worker threads that convert files ahead when `requested` (-1: the
// default, see ConversionRun) and the process may use `processors` processors.
std::size_t worker_threads_for(int requested, std::size_t processors);

// Converts the folder as described above and returns its totals.
BatchSummary run_batch(const ConversionRun& run, RunFrontEnd& front_end);

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_BATCH_H_
