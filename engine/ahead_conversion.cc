#include "engine/ahead_conversion.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/subroutine_map.h"
#include "settings/native_path.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// Each output being written ahead holds an open file; this bounds them, and how far the
// workers may run ahead when the run waits for a question.
constexpr std::size_t kFilesAheadPerWorker = 16;

// Stands in for the user while converting ahead: a question means the run must convert
// the file itself, so it abandons the file at once and remembers that it was asked.
class DeclinedQuestions : public MissingParameterRequest {
 public:
  void request_missing_parameters(PartingParameters& parting) override {
    parting.abort_file = true;
    asked = true;
  }
  bool asked = false;
};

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
    : jobs_(std::move(jobs)),
      settings_(std::move(settings)),
      window_(kFilesAheadPerWorker * threads),
      results_(jobs_.size()) {
  for (std::size_t i = 0; i < threads; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // the workers started so far do the work
    }
  }
}

AheadConversions::~AheadConversions() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  job_allowed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::unique_ptr<AheadResult> AheadConversions::take(std::size_t index) {
  std::unique_lock lock(mutex_);
  if (workers_.empty()) return nullptr;
  next_taken_ = index + 1;
  if (idle_workers_ > 0 && job_allowed()) job_allowed_.notify_one();
  if (!results_[index]) {
    run_waiting_ = true;
    result_ready_.wait(lock, [&] { return results_[index] != nullptr; });
    run_waiting_ = false;
  }
  return std::move(results_[index]);
}

bool AheadConversions::job_allowed() const {
  return next_job_ < jobs_.size() && next_job_ < next_taken_ + window_;
}

void AheadConversions::work() {
  SubroutineMap subroutines(settings_.map_file_path);
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_workers_;
    job_allowed_.wait(lock, [&] { return stopping_ || job_allowed(); });
    --idle_workers_;
    if (stopping_) return;
    const std::size_t index = next_job_++;
    // Wake a further worker when there is more to do than this one takes.
    if (idle_workers_ > 0 && job_allowed()) job_allowed_.notify_one();
    lock.unlock();
    std::unique_ptr<AheadResult> result = convert(jobs_[index], subroutines);
    lock.lock();
    results_[index] = std::move(result);
    if (run_waiting_ && index + 1 == next_taken_) result_ready_.notify_one();
  }
}

std::unique_ptr<AheadResult> AheadConversions::convert(const FileJob& job,
                                                       SubroutineLookup& subroutines) const {
  auto result = std::make_unique<AheadResult>();
  if (is_symbolic_link(job.input_path)) return result;
  DeclinedQuestions questions;
  const ConversionOptions options{settings_.prefix, settings_.suffix, settings_.remove_m40_m41,
                                  &subroutines,     &questions,       nullptr};
  RunState& state = result->state_after;  // a fresh run: no angle armed
  const ConvertStatus status =
      convert_file_uncommitted(job.input_path, job.output_path, settings_.source_folder, options,
                               state, result->stats, result->output);
  result->usable = status == ConvertStatus::kOk && !questions.asked && !state.parting.abort_file &&
                   !state.parting.abort_all;
  return result;
}

}  // namespace tx8conv
