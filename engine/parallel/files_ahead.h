// Converting the files of a batch run ahead of the run, on worker threads.
//
// The run takes its files one after the other, as without workers; meanwhile the workers
// convert the next files into outputs that have no name yet. A file's conversion is a
// function of the input's bytes, the run's options, the run's state at the file's start,
// the subroutine map and the user's answers. So a worker converts a file from an assumed
// start (AssumedStart): the state of a fresh run, no answer from the user (a request for
// missing values abandons the worker's conversion) and the map table that the run's map
// gave when the file was handed out, which no later change of the map file can touch.
//
// The run takes a worker's result only when take_next finds, when the file starts, that the
// file was converted without a question and without a failure, that the run's own state at
// the file's start equals the assumed one in every field, and that the table the run's map
// gives now, the one its own conversion of the file would look up in, is the very table the
// worker used. Converting the file on the run's thread then would give the same bytes,
// counts and end state. In every other case the run
// converts the file itself, answering questions as usual; so progress, messages, questions
// and outputs are those of a run without workers.
//
// An input that changes after a worker read it is converted by the run: take_next compares
// the input's identity (engine/file_io.h) with the one the worker read. The run's own
// outputs must not change inputs at all: the caller starts workers only when no output can
// replace an input (can_convert_ahead), and a worker leaves an input that is a symbolic
// link, which may lead into the target folder, to the run.
//
// Each output written ahead holds a descriptor and disk space until the run takes it, so
// the workers run ahead by a few files only, fewer when the process may open few files.
#ifndef TX8CONV_ENGINE_PARALLEL_FILES_AHEAD_H_
#define TX8CONV_ENGINE_PARALLEL_FILES_AHEAD_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/convert.h"
#include "engine/file_io.h"
#include "engine/file_log.h"
#include "engine/parallel/ordered_workers.h"
#include "engine/subroutine_map.h"

namespace tx8conv {

// One file of the run: where it is read from and written to (empty: a dry run).
struct FileJob {
  std::string input_path;
  std::string output_path;
};

// What a worker assumed at a file's start.
struct AssumedStart {
  RunState state;                              // a fresh run's state, after start_file
  std::shared_ptr<const SubroutineTable> map;  // the table every lookup answered from
};

// A file converted ahead.
struct AheadResult {
  AssumedStart assumed;
  // How the worker's conversion ended; none when the worker left the file to the run. A
  // worker never asks the user: a file that needs an answer ends as kAbandoned.
  std::optional<ConvertStatus> status;
  PendingOutput output;  // complete but not yet under its name
  FileIdentity read;     // the input as the worker read it
  FileStats stats;
  RunState state_after;  // the run's state after the file
  FileLog log;           // as the run asks (see FilesAhead)
};

// True when no output of the run can replace one of its inputs: the target folder is
// another folder than the source folder. False also when that cannot be told.
bool can_convert_ahead(const std::string& source_folder, const std::string& target_folder);

// The worker threads and their results.
class FilesAhead {
 public:
  // Starts up to `threads` workers (fewer when the system gives fewer, or when the process
  // may open too few files for them) for `jobs` of the run whose inputs are in
  // `source_folder` and whose conversions take `options`; a worker puts a map lookup and a
  // stand-in for the user of its own in place of the run's, and shows no changes. Each
  // file's log holds what `log` asks for.
  FilesAhead(std::vector<FileJob> jobs, std::string source_folder, const ConversionOptions& options,
             FileLogDetail log, std::size_t threads);

  // True when workers started; without them take_next never gives a result.
  bool started() const { return workers_.threads() > 0; }

  // Hands over the conversion of the next job (the first on the first call) when it is
  // exactly what converting it on the run's thread now would give (see above), where the
  // run's state at the job's start is `state_at_start` and its map gives `map_now`, which
  // also goes with the jobs handed out now. Returns null otherwise, and when no worker
  // started: then the run converts the file itself. `worker_failed` tells whether the
  // worker's conversion failed.
  std::unique_ptr<AheadResult> take_next(const RunState& state_at_start,
                                         const std::shared_ptr<const SubroutineTable>& map_now,
                                         bool& worker_failed);

 private:
  struct Job {
    const FileJob* file;
    std::shared_ptr<const SubroutineTable> map;
  };

  std::unique_ptr<AheadResult> convert(const Job& job) const;

  const std::vector<FileJob> jobs_;
  const std::string source_folder_;
  const ConversionOptions options_;  // without the run's lookup, user and observer
  const FileLogDetail log_;
  const std::size_t window_;  // the most jobs handed out and not yet taken
  std::size_t submitted_ = 0;
  // Last, so that the workers stop before what they use goes.
  OrderedWorkers<Job, std::unique_ptr<AheadResult>> workers_;
};

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_PARALLEL_FILES_AHEAD_H_
