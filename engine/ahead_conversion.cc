#include "engine/ahead_conversion.h"

#include <filesystem>
#include <utility>

#include "engine/subroutine_map.h"
#include "settings/native_path.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// Each output being written ahead holds an open file; this bounds them, and how far the
// workers may run ahead when the run waits for a question.
constexpr std::size_t kFilesAheadPerWorker = 16;

bool is_symbolic_link(const std::string& path) {
  std::error_code error;
  return fs::symlink_status(to_path(path), error).type() == fs::file_type::symlink;
}

}  // namespace

bool can_convert_ahead(const std::string& source_folder, const std::string& target_folder,
                       const std::string& map_file_path) {
  std::error_code error;
  const fs::path target = to_path(target_folder);
  if (fs::equivalent(to_path(source_folder), target, error) || error) return false;
  if (map_file_path.empty()) return true;
  const fs::path map_folder = fs::weakly_canonical(to_path(map_file_path), error).parent_path();
  if (error) return false;
  // A folder that does not exist cannot be the target folder, which does.
  if (!fs::exists(map_folder, error)) return !error;
  return !fs::equivalent(map_folder, target, error) && !error;
}

AheadConversions::AheadConversions(std::vector<FileJob> jobs, AheadSettings settings,
                                   std::size_t threads)
    : jobs_(std::move(jobs)), settings_(std::move(settings)), workers_(threads, [this] {
        auto subroutines = std::make_shared<SubroutineMap>(settings_.map_file_path);
        return [this, subroutines](FileJob& job) { return convert(job, *subroutines); };
      }) {}

std::unique_ptr<AheadResult> AheadConversions::take_next() {
  if (workers_.threads() == 0) return nullptr;
  // Jobs go out in batches, so that a waiting worker is woken once for several files.
  const std::size_t window = kFilesAheadPerWorker * workers_.threads();
  if (workers_.pending() <= window / 2) {
    while (submitted_ < jobs_.size() && workers_.pending() < window)
      workers_.submit(jobs_[submitted_++]);
  }
  return workers_.take();
}

std::unique_ptr<AheadResult> AheadConversions::convert(const FileJob& job,
                                                       SubroutineLookup& subroutines) const {
  auto result = std::make_unique<AheadResult>();
  if (is_symbolic_link(job.input_path)) return result;
  DeclinedRequests questions;
  const ConversionOptions options{settings_.prefix, settings_.suffix, settings_.remove_m40_m41,
                                  &subroutines,     &questions,       nullptr};
  RunState& state = result->state_after;  // a fresh run: no angle armed
  subroutines.hold();
  const ConvertStatus status =
      convert_file_uncommitted(job.input_path, job.output_path, settings_.source_folder, options,
                               state, result->stats, result->output);
  const bool map_unchanged = subroutines.answered_as_held();
  result->usable = status == ConvertStatus::kOk && !questions.asked && map_unchanged &&
                   !state.parting.abort_file && !state.parting.abort_all;
  return result;
}

}  // namespace tx8conv
