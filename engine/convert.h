// Converting one NC program: the text is read as a Windows text stream would read it,
// cut into lines of at most 259 characters, fed through the scanner, and written with
// every line feed turned into a carriage return and line feed pair.
//
// Reading drops every carriage return and ends at the first byte 26 (Ctrl-Z); every other
// byte, a zero byte included, is kept. A line longer than 259 characters is handled in
// pieces of 259 characters that join up again in the output. The prefix and suffix bytes
// go to the start and the end of the output, also when the user abandons the file.
//
// convert_file never leaves a half-written program under the output name: it writes the
// output as a PendingOutput (file_io.h), which gets the output's name only once the whole
// text, suffix included, has been written. Any failure reports a status other than kOk
// and leaves the output name as it was. The one exception is asked for: when the user ends
// the run at a file, that file keeps its output as far as it was written, suffix included.
#ifndef TX8CONV_ENGINE_CONVERT_H_
#define TX8CONV_ENGINE_CONVERT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/byte_stream.h"
#include "engine/run_state.h"
#include "engine/scanner.h"

namespace tx8conv {

class FileFaults;
struct FileIdentity;
class PendingOutput;

// Sees every piece that the conversion changed (for reviews before a run).
class LineObserver {
 public:
  virtual ~LineObserver() = default;
  // `before` and `after` are the piece as read and as written, without CR LF handling;
  // `after` is empty when the piece was dropped.
  virtual void line_changed(long line_number, std::string_view before, std::string_view after) = 0;
  // False once the observer needs no further pieces: the conversion then only counts them,
  // and may take its faster ways again.
  virtual bool wants_more_pieces() const { return true; }
};

// The run-wide inputs of a file conversion.
struct ConversionOptions {
  std::string prefix;  // decoded bytes written at the start (empty: none)
  std::string suffix;  // decoded bytes written at the end (empty: none)
  bool remove_m40_m41 = true;
  SubroutineLookup* subroutines = nullptr;       // null: no call is mapped
  MissingParameterRequest* responder = nullptr;  // must be set when a cycle lacks values
  LineObserver* observer = nullptr;              // null: changes are only counted
  FileFaults* faults = nullptr;                  // null: the file operations fail only for real
  // Gets every byte that convert_file writes, also in a dry run (null: none).
  ByteSink* output_copy = nullptr;
  // Gets every byte that convert_file reads from the input, as read (null: none).
  ByteSink* input_copy = nullptr;
};

enum class ConvertStatus {
  kOk,                // converted
  kAbandoned,         // the user abandoned the file when asked for missing values
  kRunEnded,          // the user ended the whole run when asked for missing values
  kInputOpenFailed,   // the input is missing, unreadable or not a regular file
  kOutputOpenFailed,  // the output could not be created
  kSameFile,          // the output would replace the input itself
  kReadFailed,        // reading the input failed midway
  kWriteFailed,       // writing, closing or renaming the output failed
  kRunawayLine,       // a line grew without end through the subroutine map
  kSpeedOutOfRange,   // a cut-off cycle's cutting speed does not fit 32 bits
  kInputChanged,      // the input changed while it was read
  kNameTooLong,       // the target folder's file system cannot hold the output's name
  kNameCollision,     // another input of the run has the same output name
  kInterrupted,       // the run was interrupted by a signal before the file was written
};

// True when the status leaves the output written (kOk) or kept as far as the user let it be
// written (kRunEnded).
inline bool keeps_output(ConvertStatus status) {
  return status == ConvertStatus::kOk || status == ConvertStatus::kRunEnded;
}

// True when the user, asked for missing values, abandoned the file or ended the run at it.
inline bool user_stopped(ConvertStatus status) {
  return status == ConvertStatus::kAbandoned || status == ConvertStatus::kRunEnded;
}

// True when the entry failed: it was neither converted nor stopped by the user.
inline bool is_failure(ConvertStatus status) {
  return status != ConvertStatus::kOk && !user_stopped(status);
}

// True when the files of an entry could be opened and converted: the user abandoned it or
// the run, or it was converted.
inline bool files_opened(ConvertStatus status) {
  return keeps_output(status) || status == ConvertStatus::kAbandoned;
}

// The status of a file whose conversion ended with the scan's `status`, where `run` tells
// how the user answered a request for missing values.
ConvertStatus convert_status_of(ScanStatus status, const RunState& run);

// A short German description of a failure status, for messages and summaries.
std::string_view describe(ConvertStatus status);

// Resets the per-file values of `run` and records the input path and source folder. Only
// the line flags (the armed angle turn among them) carry over from the file before.
void start_file(RunState& run, std::string_view input_path, std::string_view source_folder);

// Converts everything `in` gives into `out`, with `run` already prepared by start_file.
// Returns kOk, kAbandoned or kRunEnded (the suffix is written after either), kReadFailed,
// kWriteFailed, kRunawayLine or kSpeedOutOfRange.
ConvertStatus convert_stream(ByteSource& in, ByteSink& out, const ConversionOptions& options,
                             RunState& run, FileStats& stats);

// Writes `bytes` as the conversion writes its prefix and suffix: every line feed as CR LF.
// Returns false when the write failed.
bool write_as_text(ByteSink& out, std::string_view bytes);

// Converts the file at `input_path` into `output_path` (see the contract above). With an
// empty `output_path` the conversion runs without writing anything (a dry run). An
// abandoned file leaves the output name as it was; a file on which the user ended the run
// keeps its output as far as it was written, suffix included.
ConvertStatus convert_file(const std::string& input_path, const std::string& output_path,
                           std::string_view source_folder, const ConversionOptions& options,
                           RunState& run, FileStats& stats);

// convert_file without its last step: a conversion that returns kOk or kRunEnded stays
// complete in `output`, not yet under its name, for the caller to commit or discard. With
// an empty `output_path`, `output` stays unopened. `read` gets the identity of the input
// as it was read, which did not change while it was read (kOk) or was not checked.
ConvertStatus convert_file_uncommitted(const std::string& input_path,
                                       const std::string& output_path,
                                       std::string_view source_folder,
                                       const ConversionOptions& options, RunState& run,
                                       FileStats& stats, PendingOutput& output,
                                       FileIdentity* read = nullptr);

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_CONVERT_H_
