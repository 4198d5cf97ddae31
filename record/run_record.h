// The record of a run: what it was asked to do, and for each file what became of it. A
// RecordingFrontEnd (recording_front_end.h) gathers it in file order and hands it to a
// RecordWriter, which writes it as it comes (JSON, json_record.h; the page, html_record.h).
#ifndef TX8CONV_RECORD_RUN_RECORD_H_
#define TX8CONV_RECORD_RUN_RECORD_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/batch.h"

namespace tx8conv {

// The version of the record's layout (docs/report.md), and the oldest that --answers reads.
inline constexpr int kRecordFormatVersion = 2;
inline constexpr int kOldestReadableRecordFormat = 1;

// What a run does with its files.
enum class RunMode {
  kConvert,  // writes the outputs
  kDryRun,   // writes nothing and shows the changes
  kCheck,    // writes nothing and compares each conversion with the existing output
};

// One option of the run: its name (as on the command line, without dashes) and its value.
struct RecordedOption {
  std::string name;
  std::variant<std::string, bool, long> value;
};

// The options that every run has, as a record shows them: folders, mask, extension, the
// prefix and suffix as the Windows-1252 text of their bytes, the M40/M41 switch and the map.
std::vector<RecordedOption> recorded_run_options(const ConversionRun& run);

// The subroutine map as the run found it when it started.
struct MapRecord {
  std::string path;
  bool present = false;  // false: "fehlt", the run maps nothing
  std::string sha256;
  long entries = 0;  // the "anz" of the map
};

// What a check found for one output.
enum class CheckResult {
  kCurrent,       // the output is the input's conversion
  kStale,         // the output differs from a fresh conversion
  kMissing,       // there is no output
  kNotCheckable,  // the conversion needs answers that were not given
  kFailed,        // the input could not be converted
};

struct RecordedFile {
  FileOutcome outcome;
  std::string input_sha256;  // empty: could not be read
  std::uint64_t input_size = 0;
  std::string output_sha256;  // of the output as written; in a check, of the fresh conversion
  std::uint64_t output_size = 0;
  std::optional<CheckResult> check;    // only in a check
  std::string existing_output_sha256;  // in a check: of the output on disk (empty: none)
};

struct RunHeader {
  std::string program_version;
  std::string started;  // ISO 8601, UTC
  RunMode mode = RunMode::kConvert;
  std::vector<RecordedOption> options;
  MapRecord map;
};

// The counts of a check, by result.
struct CheckTotals {
  long current = 0;
  long stale = 0;
  long missing = 0;
  long not_checkable = 0;
  long failed = 0;
};

struct RunFooter {
  std::string finished;  // ISO 8601, UTC
  BatchSummary summary;
  CheckTotals check;
};

// Writes a record as the run goes.
class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  // Starts the record. Returns false when it cannot be written.
  virtual bool begin(const RunHeader& header) = 0;
  // Adds a file, in the run's order.
  virtual void add(RecordedFile file) = 0;
  // Ends the record and gives it its name. Returns false when it could not be written.
  virtual bool finish(const RunFooter& footer) = 0;
};

// The outcome's word in the record: "converted", "abandoned", "run_ended", "interrupted" or
// "failed".
std::string_view outcome_key(ConvertStatus status);

// The status's word in the record ("ok", "input_open_failed", ...).
std::string_view status_key(ConvertStatus status);

// The cause that the run showed for `outcome`, also for an abandoned file; empty for one
// that was converted.
std::string shown_cause(const FileOutcome& outcome);

// The check result's word in the record ("current", "stale", ...) and in German.
std::string_view check_key(CheckResult result);
std::string_view check_words(CheckResult result);

// The record's word for a value that no program line set: "typed" or "record"; empty for
// any other origin.
std::string_view origin_key(long origin);

// The time `seconds` since 1970 as ISO 8601 in UTC ("2026-12-13T14:05:00Z").
std::string iso_time(std::int64_t seconds);

// The current time as seconds since 1970.
std::int64_t now_seconds();

// The map at `path` as it is now.
MapRecord record_map(const std::string& path);

}  // namespace tx8conv

#endif  // TX8CONV_RECORD_RUN_RECORD_H_
