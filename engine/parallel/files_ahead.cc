#include "engine/parallel/files_ahead.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#ifdef _WIN32
#include <cstdio>
#else
#include <sys/resource.h>
#endif

#include "base/native_path.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// Each output being written ahead holds an open file; this bounds them, and how far the
// workers may run ahead.
constexpr std::size_t kFilesAheadPerWorker = 16;

// The files that the process may have open at once.
std::size_t open_file_limit() {
#ifdef _WIN32
  return static_cast<std::size_t>(_getmaxstdio());
#else
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
  return static_cast<std::size_t>(limit.rlim_cur);
#endif
}

// How many jobs `threads` workers may have handed out: each holds a descriptor, and they
// take at most an eighth of the process's descriptors, so that the run and the rest of the
// process keep plenty. Fewer than two per worker start no workers at all.
std::size_t files_ahead_window(std::size_t threads) {
  const std::size_t window = std::min(kFilesAheadPerWorker * threads, open_file_limit() / 8);
  return window >= 2 * threads ? window : 0;
}

// The folder named by `folder`, without separators at its end (unless it is a root such as
// "/" or "C:\"): a folder named with a separator at its end is the same folder, which not
// every platform's comparison of files sees.
fs::path folder_path(const std::string& folder) {
  fs::path path = to_path(folder);
  while (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
  return path;
}

bool is_symbolic_link(const std::string& path) {
  std::error_code error;
  return fs::symlink_status(to_path(path), error).type() == fs::file_type::symlink;
}

// Stands in for the user, whom a worker must not ask: abandons the file at the first
// request.
class DeclinedRequests : public MissingParameterRequest {
 public:
  void request_missing_parameters(PartingParameters& parting) override {
    parting.abort_file = true;
  }
};

// The run's options without what only the run's thread may use.
ConversionOptions shared_with_workers(ConversionOptions options) {
  options.subroutines = nullptr;
  options.responder = nullptr;
  options.observer = nullptr;
  return options;
}

// The one rule by which the run takes a worker's result (see files_ahead.h): converted
// without a question or a failure, from the very state and map table the run has now.
bool is_exact_for_run(const AheadResult& result, const RunState& state_at_start,
                      const std::shared_ptr<const SubroutineTable>& map_now,
                      const std::string& input_path) {
  return result.status == ConvertStatus::kOk && result.assumed.state == state_at_start &&
         result.assumed.map == map_now && identity_of(input_path) == result.read;
}

}  // namespace

bool can_convert_ahead(const std::string& source_folder, const std::string& target_folder) {
  std::error_code error;
  return !fs::equivalent(folder_path(source_folder), folder_path(target_folder), error) && !error;
}

FilesAhead::FilesAhead(std::vector<FileJob> jobs, std::string source_folder,
                       const ConversionOptions& options, FileLogDetail log, std::size_t threads)
    : jobs_(std::move(jobs)),
      source_folder_(std::move(source_folder)),
      options_(shared_with_workers(options)),
      log_(log),
      window_(files_ahead_window(threads)),
      workers_(window_ > 0 ? threads : 0, [this](Job& job) { return convert(job); }) {}

std::unique_ptr<AheadResult> FilesAhead::take_next(
    const RunState& state_at_start, const std::shared_ptr<const SubroutineTable>& map_now,
    bool& worker_failed) {
  worker_failed = false;
  if (workers_.threads() == 0) return nullptr;
  // Jobs go out in batches, so that a waiting worker is woken once for several files.
  if (workers_.pending() <= window_ / 2) {
    while (submitted_ < jobs_.size() && workers_.pending() < window_)
      workers_.submit({&jobs_[submitted_++], map_now});
  }
  const std::string& input_path = jobs_[submitted_ - workers_.pending()].input_path;
  std::unique_ptr<AheadResult> result = workers_.take();
  worker_failed = result->status && is_failure(*result->status);
  if (!is_exact_for_run(*result, state_at_start, map_now, input_path)) return nullptr;
  return result;
}

std::unique_ptr<AheadResult> FilesAhead::convert(const Job& job) const {
  auto result = std::make_unique<AheadResult>();
  AssumedStart& assumed = result->assumed;
  assumed.map = job.map;
  start_file(assumed.state, job.file->input_path, source_folder_);
  if (is_symbolic_link(job.file->input_path)) return result;

  TableLookup subroutines(job.map);
  DeclinedRequests questions;
  ConversionOptions options = options_;
  options.subroutines = &subroutines;
  options.responder = &questions;
  std::optional<FileLogger> logger;
  if (log_ != FileLogDetail::kNone) logger.emplace(result->log, log_, options);
  result->state_after = assumed.state;
  result->status =
      convert_file_uncommitted(job.file->input_path, job.file->output_path, source_folder_,
                               logger ? logger->options() : options, result->state_after,
                               result->stats, result->output, &result->read);
  if (logger) logger->finish(*result->status, result->stats);
  return result;
}

}  // namespace tx8conv
