// What the conversion of one file did, line by line, for the record of a run: the changed
// lines (the first few), each cycle block built with its values and where they came from,
// the subroutine numbers mapped, and the digests of the input and of the output.
//
// A FileLogger stands between a conversion and its options: it sees every changed piece,
// every cycle built, every number the map translated and every byte written, and passes
// each on to what the options named. A file's log is made by whichever thread converts the
// file (engine/parallel/files_ahead.h) and travels with its outcome.
#ifndef TX8CONV_ENGINE_FILE_LOG_H_
#define TX8CONV_ENGINE_FILE_LOG_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/sha256.h"
#include "engine/convert.h"

namespace tx8conv {

// The most changed pieces, cycles and distinct mapped numbers that a log keeps of a file;
// of the rest it counts how many there were.
inline constexpr std::size_t kMaxLoggedLines = 20;
inline constexpr std::size_t kMaxLoggedCycles = 1000;
inline constexpr std::size_t kMaxLoggedCalls = 1000;

// How much of a file's conversion is logged.
enum class FileLogDetail {
  kNone,          // nothing
  kOutputDigest,  // the output's digest and size only
  kFull,          // everything a FileLog holds
};

// Where a logged text stands in its log's `text`.
struct LoggedText {
  std::size_t begin = 0;
  std::size_t size = 0;
};

// A changed piece as read and as written (empty: dropped), without line ends.
struct LoggedLine {
  long line_number = 0;
  LoggedText before;
  LoggedText after;
};

// A value of a cycle block: the word that sets it (L1, ..., or G59 for the zero point), the
// value and its origin (a line number, kTypedByUser or kTakenFromRecord; run_state.h).
struct LoggedValue {
  std::string_view word;
  double value = 0;
  long origin = 0;
};

// The most values a cycle block has: the cut-off cycle's six.
inline constexpr std::size_t kMostCycleValues = 6;

// A cycle call and the block it became (without its line end).
struct LoggedCycle {
  long line_number = 0;
  LoggedText block;
  std::array<LoggedValue, kMostCycleValues> value_slots;  // the first value_count hold values
  std::size_t value_count = 0;

  std::span<const LoggedValue> values() const { return {value_slots.data(), value_count}; }
};

// A subroutine number, the name the map gave it and how often.
struct LoggedCall {
  LoggedText digits;
  LoggedText replacement;
  long count = 0;
};

// A file's texts are kept one after another in one string, not each in a string of its
// own: a file logs dozens of them, and the log is built on one thread and freed on another.
struct FileLog {
  FileLogDetail detail = FileLogDetail::kNone;
  std::vector<LoggedLine> lines;
  long lines_not_kept = 0;
  std::vector<LoggedCycle> cycles;
  long cycles_not_kept = 0;
  std::vector<LoggedCall> calls;  // in the order the numbers first came
  long calls_not_kept = 0;
  std::string text;          // the texts of the lines, cycles and calls
  std::string input_sha256;  // of the input as converted; empty when not taken
  std::uint64_t input_size = 0;
  std::string output_sha256;  // of every byte written (or, in a dry run, to be written)
  std::uint64_t output_size = 0;

  // A logged text.
  std::string_view view(LoggedText logged) const {
    return std::string_view(text).substr(logged.begin, logged.size);
  }
};

// A value of a cycle block: the word that sets it, its field and its origin's field.
struct CycleValueField {
  std::string_view word;
  double PartingParameters::*value;
  long ValueOrigins::*origin;
};

// The values of the G217 block of ParameterSet::kCutOff (its V is computed from L7 and
// L1) or of the G251 block of ParameterSet::kPartGeometry.
std::span<const CycleValueField> cycle_value_fields(ParameterSet set);

// The digest and size of the file at `path`, read whole; nullopt when it cannot be read.
struct FileDigest {
  std::string sha256;
  std::uint64_t size = 0;
};
std::optional<FileDigest> digest_of_file(const std::string& path);

// The SHA-256 and the count of the bytes that pass.
class DigestSink final : public ByteSink {
 public:
  bool write(std::string_view bytes) override;
  Sha256 digest;
  std::uint64_t size = 0;
};

// Logs one file's conversion into a FileLog.
class FileLogger final : public LineObserver,
                         public MissingParameterRequest,
                         public SubroutineLookup {
 public:
  // Logs with `detail` into `log` a conversion that does what `inner` says.
  FileLogger(FileLog& log, FileLogDetail detail, const ConversionOptions& inner);
  FileLogger(const FileLogger&) = delete;
  FileLogger& operator=(const FileLogger&) = delete;

  // The options to convert with: `inner`'s, with this logger in between.
  const ConversionOptions& options() const { return options_; }

  void line_changed(long line_number, std::string_view before, std::string_view after) override;
  bool wants_more_pieces() const override;
  void request_missing_parameters(PartingParameters& parting) override;
  void cycle_built(long line_number, std::string_view block,
                   const PartingParameters& parting) override;
  std::optional<std::string_view> find_replacement(std::string_view digits) override;

  // Completes the log once the file was converted with `status` and `stats`: the output's
  // digest, and with full detail the input's, when the conversion read all of it.
  void finish(ConvertStatus status, const FileStats& stats);

 private:
  // Adds `piece` to the log's texts.
  LoggedText keep(std::string_view piece);

  FileLog& log_;
  const ConversionOptions& inner_;
  ConversionOptions options_;
  DigestSink input_;
  DigestSink output_;
  // A number of log_.calls: its first eight bytes as one number, its length and where it
  // stands in log_.calls. The first two tell most numbers apart without a look at their text.
  struct OrderedCall {
    std::uint64_t head = 0;
    std::size_t size = 0;
    std::size_t call = 0;
  };
  // The numbers of log_.calls in order: a number is found in a few steps, and a new one
  // costs no allocation of its own.
  std::vector<OrderedCall> call_order_;
};

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_FILE_LOG_H_
