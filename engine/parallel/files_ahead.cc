#include "engine/parallel/files_ahead.h"

#include <filesystem>
#include <utility>

#include "base/native_path.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// Each output being written ahead holds an open file; this bounds them, and how far the
// workers may run ahead when the run waits for a question.
constexpr std::size_t kFilesAheadPerWorker = 16;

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
// request and remembers that there was one.
class DeclinedRequests : public MissingParameterRequest {
 public:
  void request_missing_parameters(PartingParameters& parting) override {
    parting.abort_file = true;
    asked = true;
  }
  bool asked = false;
};

// The one rule by which the run takes a worker's result (see files_ahead.h): converted
// without a question or a failure, from the very state and map table the run has now.
bool is_exact_for_run(const AheadResult& result, const RunState& state_at_start,
                      const std::shared_ptr<const SubroutineTable>& map_now) {
  return result.converted && !result.asked && result.status == ConvertStatus::kOk &&
         result.assumed.state == state_at_start && result.assumed.map == map_now;
}

}  // namespace

bool can_convert_ahead(const std::string& source_folder, const std::string& target_folder) {
  std::error_code error;
  return !fs::equivalent(folder_path(source_folder), folder_path(target_folder), error) && !error;
}

FilesAhead::FilesAhead(std::vector<FileJob> jobs, AheadSettings settings, std::size_t threads)
    : jobs_(std::move(jobs)),
      settings_(std::move(settings)),
      workers_(threads, [this](Job& job) { return convert(job); }) {}

std::unique_ptr<AheadResult> FilesAhead::take_next(
    const RunState& state_at_start, const std::shared_ptr<const SubroutineTable>& map_now) {
  if (workers_.threads() == 0) return nullptr;
  // Jobs go out in batches, so that a waiting worker is woken once for several files.
  const std::size_t window = kFilesAheadPerWorker * workers_.threads();
  if (workers_.pending() <= window / 2) {
    while (submitted_ < jobs_.size() && workers_.pending() < window)
      workers_.submit({&jobs_[submitted_++], map_now});
  }
  std::unique_ptr<AheadResult> result = workers_.take();
  if (!is_exact_for_run(*result, state_at_start, map_now)) return nullptr;
  return result;
}

std::unique_ptr<AheadResult> FilesAhead::convert(const Job& job) const {
  auto result = std::make_unique<AheadResult>();
  AssumedStart& assumed = result->assumed;
  assumed.map = job.map;
  start_file(assumed.state, job.file->input_path, settings_.source_folder);
  if (is_symbolic_link(job.file->input_path)) return result;

  TableLookup subroutines(job.map);
  DeclinedRequests questions;
  const ConversionOptions options{settings_.prefix, settings_.suffix, settings_.remove_m40_m41,
                                  &subroutines,     &questions,       nullptr};
  result->state_after = assumed.state;
  result->status =
      convert_file_uncommitted(job.file->input_path, job.file->output_path, settings_.source_folder,
                               options, result->state_after, result->stats, result->output);
  result->converted = true;
  result->asked = questions.asked;
  return result;
}

}  // namespace tx8conv
