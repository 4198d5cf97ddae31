#include "engine/parted_conversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/memory_stream.h"
#include "engine/ordered_workers.h"

namespace tx8conv {
namespace {

// Large enough that handing a part to a worker costs nothing next to converting it, small
// enough that the parts under way stay a few MiB.
constexpr std::size_t kPartSize = kShortestPartedText;
// The lines before a part that tell the state at its start: any line without an angle
// clears the angle turn, and a typical program sets its parting-off values again and again.
constexpr std::size_t kLeadInSize = 16 * 1024;
constexpr std::size_t kPartsAheadPerWorker = 2;
// Each part under way holds about two parts' size of memory; this keeps them a few MiB.
constexpr std::size_t kMostPartWorkers = 4;
// A value that the run has not seen change for this many parts is assumed to stay.
constexpr std::size_t kSteadyAfterParts = 2;
// After this many parts in a row that the caller had to convert again, it converts the
// rest alone.
constexpr std::size_t kGiveUpAfter = 8;
constexpr char kEndOfText = 26;  // Ctrl-Z ends a text stream

// A parting-off value that is not known yet. It counts as missing (it is below 0), and no
// text can give it: a number that long would need more than 300 digits, and a line that
// is read holds at most kMaxPieceLength characters.
constexpr double kUnknown = -std::numeric_limits<double>::max();

// A parting-off value that the lines before a part start from, to learn which values they
// set: it counts as present, so no cycle asks for it, a cycle that uses it still gets a
// cutting speed in range, and no text can give it (it would need some 300 digits).
constexpr double kNotSetBefore = 1e-300;

bool same_value(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool is_unknown(double value) { return same_value(value, kUnknown); }

// The values that the text sets and a cycle call reads.
constexpr double PartingParameters::*kCapturedValues[] = {
    &PartingParameters::material_diameter,   &PartingParameters::part_length,
    &PartingParameters::parting_tool_width,  &PartingParameters::parting_speed,
    &PartingParameters::parting_feed,        &PartingParameters::part_diameter,
    &PartingParameters::tube_inner_diameter, &PartingParameters::chamfer,
    &PartingParameters::zero_point,
};

using CapturedValues = std::array<double, std::size(kCapturedValues)>;

struct PartJob {
  std::string text;     // whole lines; at the end of the text the last may lack its line feed
  std::string lead_in;  // the lines right before the part
  // The values that have long stayed the same, as far as the run knows; kUnknown for the
  // others.
  CapturedValues steady{};
};

struct PartResult {
  bool usable = false;  // converted completely, without a question
  RunState assumed;     // the state the part was converted from
  std::string text;     // the part, for converting it again
  std::string output;
  FileStats stats;  // with line numbers counted from the part's first line as 1
  RunState state_after;
  long lines = 0;
};

// Hands out first the bytes already read, then what the source still gives.
class CarriedSource : public ByteSource {
 public:
  CarriedSource(std::string_view carried, ByteSource& in) : carried_(carried), in_(in) {}
  long read(char* buffer, std::size_t size) override {
    if (carried_.empty()) return in_.read(buffer, size);
    const std::size_t count = std::min(size, carried_.size());
    carried_.copy(buffer, count);
    carried_.remove_prefix(count);
    return static_cast<long>(count);
  }

 private:
  std::string_view carried_;
  ByteSource& in_;
};

// Cuts the text into parts after line feeds.
class PartReader {
 public:
  explicit PartReader(ByteSource& in) : in_(in) {}

  // Cuts the next part off the text into `job`. Returns false when there is none: at the
  // end of the text, after a read error, or at a line longer than a part (see rest()).
  bool next(PartJob& job) {
    if (long_line_ || (at_end_ && carried_.empty())) return false;
    std::string text = std::move(carried_);
    carried_.clear();
    if (!at_end_) read_more(text);
    std::size_t end = text.size();
    // At the end of the text the last line needs no line feed, unless a read failed.
    if (!at_end_ || failed_) {
      const std::size_t last_line_feed = text.rfind('\n');
      if (last_line_feed == std::string::npos) {
        if (!failed_) {
          carried_ = std::move(text);
          long_line_ = true;
        }
        return false;
      }
      end = last_line_feed + 1;
    }
    if (!failed_) carried_.assign(text, end);
    text.resize(end);
    job.lead_in = std::exchange(lead_in_, lead_in_of(text));
    job.text = std::move(text);
    return true;
  }

  bool failed() const { return failed_; }
  bool at_end() const { return at_end_ && carried_.empty(); }
  bool stopped_at_long_line() const { return long_line_; }

  // The text from the line longer than a part on, once next() stopped there.
  CarriedSource rest() { return CarriedSource(carried_, in_); }

 private:
  // Appends up to kPartSize bytes of the source to `text`, up to the first Ctrl-Z.
  void read_more(std::string& text) {
    std::size_t filled = text.size();
    text.resize(filled + kPartSize);
    while (filled < text.size()) {
      const long count = in_.read(text.data() + filled, text.size() - filled);
      if (count <= 0) {
        failed_ = count < 0;
        at_end_ = true;
        break;
      }
      const auto* stop = static_cast<const char*>(
          std::memchr(text.data() + filled, kEndOfText, static_cast<std::size_t>(count)));
      if (stop) {
        filled = static_cast<std::size_t>(stop - text.data());
        at_end_ = true;
        break;
      }
      filled += static_cast<std::size_t>(count);
    }
    text.resize(filled);
  }

  // The last lines of `part` (which ends with a line feed), up to kLeadInSize bytes.
  static std::string lead_in_of(const std::string& part) {
    if (part.size() <= kLeadInSize) return part;
    const std::size_t line_feed = part.find('\n', part.size() - kLeadInSize - 1);
    return line_feed == std::string::npos ? std::string() : part.substr(line_feed + 1);
  }

  ByteSource& in_;
  std::string carried_;  // read, not yet in a part
  std::string lead_in_;  // for the next part
  bool at_end_ = false;
  bool failed_ = false;
  bool long_line_ = false;
};

// Converts parts on one worker thread.
class PartConverter {
 public:
  PartConverter(const ConversionOptions& options, const PartingParameters& file)
      : subroutines_(options.subroutines ? options.subroutines->copy_for_another_thread()
                                         : nullptr),
        remove_m40_m41_(options.remove_m40_m41),
        input_path_(file.input_path),
        source_folder_(file.source_folder) {}

  PartResult convert(PartJob& job) {
    PartResult result;
    result.assumed = state_after_lead_in(job.lead_in, job.steady);
    RunState& state = result.state_after;
    state = result.assumed;

    DeclinedRequests declined;
    const ConversionOptions options{"", "", remove_m40_m41_, subroutines_.get(), &declined};
    MemorySource source(job.text);
    MemorySink sink;
    sink.text.reserve(job.text.size() + job.text.size() / 8);
    long line_number = 1;
    if (subroutines_) subroutines_->hold();
    const ConvertStatus status =
        convert_stretch(source, sink, options, state, result.stats, line_number);
    const bool map_unchanged = !subroutines_ || subroutines_->answered_as_held();
    result.usable = status == ConvertStatus::kOk && !declined.asked && map_unchanged &&
                    !state.parting.abort_file && !state.parting.abort_all;
    result.lines = line_number - 1;
    result.output = std::move(sink.text);
    result.text = std::move(job.text);
    return result;
  }

 private:
  // The state that the lines `lead_in` leave, from no angle armed and no value set before
  // them: the angle state, and the values they set (the others `steady`). Calls are not
  // mapped, which changes no flag and no value.
  RunState state_after_lead_in(std::string_view lead_in, const CapturedValues& steady) const {
    RunState state;
    for (double PartingParameters::*value : kCapturedValues) state.parting.*value = kNotSetBefore;
    DeclinedRequests declined;
    const ConversionOptions options{"", "", remove_m40_m41_, nullptr, &declined};
    MemorySource source(lead_in);
    MemorySink ignored;
    FileStats stats;
    long line_number = 1;
    convert_stretch(source, ignored, options, state, stats, line_number);

    RunState assumed;
    assumed.flags.angle_pending = state.flags.angle_pending;
    for (std::size_t i = 0; i < steady.size(); ++i) {
      const double set = state.parting.*kCapturedValues[i];
      assumed.parting.*kCapturedValues[i] = same_value(set, kNotSetBefore) ? steady[i] : set;
    }
    assumed.cycle_selector = kUnknown;  // every cycle call sets it before it reads it
    assumed.parting.input_path = input_path_;
    assumed.parting.source_folder = source_folder_;
    return assumed;
  }

  std::unique_ptr<SubroutineLookup> subroutines_;
  bool remove_m40_m41_;
  std::string input_path_;
  std::string source_folder_;
};

// The run's state after `part`, which was converted from an assumed state, when `run` at
// its start makes the worker's conversion right; nullopt when the part must be converted
// again. A value the part assumed wrongly does no harm when no cycle of the part read it,
// as long as it shows whether the part set it itself.
std::optional<RunState> state_after(const PartResult& part, const RunState& run) {
  if (part.assumed.flags.angle_pending != run.flags.angle_pending) return std::nullopt;
  const bool values_read = part.stats.cycles_built > 0;
  RunState after = run;
  after.flags = part.state_after.flags;
  for (double PartingParameters::*value : kCapturedValues) {
    const double assumed = part.assumed.parting.*value;
    const double last = part.state_after.parting.*value;
    if (is_unknown(assumed) || same_value(assumed, run.parting.*value)) {
      if (!is_unknown(last)) after.parting.*value = last;
    } else if (values_read || same_value(last, assumed)) {
      return std::nullopt;
    } else {
      after.parting.*value = last;  // set by the part itself
    }
  }
  if (!is_unknown(part.state_after.cycle_selector))
    after.cycle_selector = part.state_after.cycle_selector;
  return after;
}

// Adds the counts of a part whose first line is `first_line` of the text.
void add_part_stats(const FileStats& part, long first_line, FileStats& stats) {
  stats.lines_changed += part.lines_changed;
  stats.cycles_built += part.cycles_built;
  stats.calls_mapped += part.calls_mapped;
  stats.calls_unmapped += part.calls_unmapped;
  for (const UnmappedCall& call : part.unmapped_calls) {
    if (stats.unmapped_calls.size() >= kMaxUnmappedCallsKept) break;
    stats.unmapped_calls.push_back({first_line - 1 + call.line_number, call.digits});
  }
}

// The conversion of one text in parts, on the caller's thread and the workers.
class PartedConversion {
 public:
  PartedConversion(ByteSource& in, ByteSink& out, const ConversionOptions& options, RunState& run,
                   FileStats& stats)
      : reader_(in), out_(out), options_(options), run_(run), stats_(stats) {}

  ConvertStatus run() {
    write_ok_ = write_as_text(out_, options_.prefix);
    PartJob first;
    if (reader_.next(first)) {
      if (reader_.at_end() || !start_workers())
        convert_here(first);
      else
        convert_on_workers(std::move(first));
    }
    if (!stopped() && status_ == ConvertStatus::kOk) {
      if (reader_.failed()) {
        status_ = ConvertStatus::kReadFailed;
      } else if (reader_.stopped_at_long_line()) {
        CarriedSource rest = reader_.rest();
        record(convert_stretch(rest, out_, options_, run_, stats_, line_number_));
      }
    }
    if (write_ok_) write_ok_ = write_as_text(out_, options_.suffix);
    if (!write_ok_ && status_ == ConvertStatus::kOk) return ConvertStatus::kWriteFailed;
    return status_;
  }

 private:
  using Workers = OrderedWorkers<PartJob, PartResult>;

  bool start_workers() {
    if (options_.subroutines && !options_.subroutines->copy_for_another_thread()) return false;
    workers_ =
        std::make_unique<Workers>(std::min(options_.worker_threads, kMostPartWorkers), [this] {
          auto converter = std::make_shared<PartConverter>(options_, run_.parting);
          return [converter](PartJob& job) { return converter->convert(job); };
        });
    if (workers_->threads() > 0) return true;
    workers_.reset();
    return false;
  }

  // Converts every part on this thread, from `job` on.
  void convert_here(PartJob& job) {
    do {
      convert_again(job.text);
    } while (!stopped() && reader_.next(job));
  }

  void convert_on_workers(PartJob first) {
    const std::size_t window = kPartsAheadPerWorker * workers_->threads();
    submit(std::move(first));
    PartJob job;
    std::size_t converted_again_in_a_row = 0;
    while (workers_->pending() > 0) {
      // When the workers' parts keep failing, this text is not for them.
      while (workers_->pending() < window && converted_again_in_a_row < kGiveUpAfter &&
             reader_.next(job))
        submit(std::move(job));
      const PartResult part = workers_->take();
      const CapturedValues before = captured_values();
      std::optional<RunState> after;
      if (part.usable) after = state_after(part, run_);
      if (after)
        take(part, *after);
      else
        convert_again(part.text);
      converted_again_in_a_row = after ? 0 : converted_again_in_a_row + 1;
      note_changes(before);
      if (stopped()) return;
    }
    if (converted_again_in_a_row >= kGiveUpAfter && reader_.next(job)) convert_here(job);
  }

  void submit(PartJob job) {
    for (std::size_t i = 0; i < job.steady.size(); ++i) {
      const bool steady = parts_taken_ - last_change_[i] >= kSteadyAfterParts;
      job.steady[i] = steady ? run_.parting.*kCapturedValues[i] : kUnknown;
    }
    workers_->submit(std::move(job));
  }

  CapturedValues captured_values() const {
    CapturedValues values;
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = run_.parting.*kCapturedValues[i];
    return values;
  }

  // Counts a part as taken and notes which values it changed.
  void note_changes(const CapturedValues& before) {
    ++parts_taken_;
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (!same_value(before[i], run_.parting.*kCapturedValues[i])) last_change_[i] = parts_taken_;
    }
  }

  // Takes a part converted by a worker, which leaves the run in state `after`.
  void take(const PartResult& part, const RunState& after) {
    if (write_ok_) write_ok_ = out_.write(part.output);
    run_ = after;
    add_part_stats(part.stats, line_number_, stats_);
    line_number_ += part.lines;
  }

  // Converts a part on this thread, from the run's state.
  void convert_again(std::string_view text) {
    MemorySource source(text);
    record(convert_stretch(source, out_, options_, run_, stats_, line_number_));
  }

  // Takes note of how a stretch ended. A failed write does not end the conversion: the
  // rest of the text still asks what it would ask.
  void record(ConvertStatus status) {
    if (status == ConvertStatus::kWriteFailed)
      write_ok_ = false;
    else if (status != ConvertStatus::kOk)
      status_ = status;
  }

  bool stopped() const {
    return status_ != ConvertStatus::kOk || run_.parting.abort_all || run_.parting.abort_file;
  }

  PartReader reader_;
  ByteSink& out_;
  const ConversionOptions& options_;
  RunState& run_;
  FileStats& stats_;
  long line_number_ = 1;
  std::size_t parts_taken_ = 0;
  std::array<std::size_t, std::size(kCapturedValues)> last_change_{};  // in parts_taken_
  bool write_ok_ = true;
  ConvertStatus status_ = ConvertStatus::kOk;
  std::unique_ptr<Workers> workers_;  // last: stopped before the rest goes
};

}  // namespace

ConvertStatus convert_in_parts(ByteSource& in, ByteSink& out, const ConversionOptions& options,
                               RunState& run, FileStats& stats) {
  return PartedConversion(in, out, options, run, stats).run();
}

}  // namespace tx8conv
