#include "engine/batch.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/ahead_conversion.h"
#include "engine/file_io.h"
#include "engine/folder_search.h"
#include "engine/subroutine_map.h"
#include "settings/native_path.h"

namespace tx8conv {
namespace {

void add_to_summary(const FileOutcome& outcome, BatchSummary& summary) {
  switch (outcome.result) {
    case FileOutcome::Result::kConverted:
      ++summary.converted;
      break;
    case FileOutcome::Result::kAbandoned:
    case FileOutcome::Result::kRunEnded:
      ++summary.abandoned;
      break;
    case FileOutcome::Result::kFailed:
      ++summary.failed;
      break;
  }
  summary.lines_changed += outcome.stats.lines_changed;
  summary.cycles_built += outcome.stats.cycles_built;
  summary.calls_mapped += outcome.stats.calls_mapped;
  summary.calls_unmapped += outcome.stats.calls_unmapped;
}

FileOutcome::Result result_of(ConvertStatus status, const PartingParameters& parting) {
  if (status != ConvertStatus::kOk) return FileOutcome::Result::kFailed;
  if (parting.abort_all) return FileOutcome::Result::kRunEnded;
  if (parting.abort_file) return FileOutcome::Result::kAbandoned;
  return FileOutcome::Result::kConverted;
}

// More threads gain nothing: the disk and the target folder are the limit then, and each
// holds open files and buffers.
constexpr std::size_t kMostWorkerThreads = 8;

// The threads that help the run: as many as asked, or one per processor when there are
// several (up to kMostWorkerThreads).
std::size_t worker_threads(const ConversionRun& run) {
  if (run.worker_threads >= 0) return static_cast<std::size_t>(run.worker_threads);
  const std::size_t processors = std::thread::hardware_concurrency();
  return processors > 1 ? std::min(processors, kMostWorkerThreads) : 0;
}

// The workers that convert ahead for this run, or null when it has none: for a single
// file, when a dry run shows its changes (they must come in order) or when an output could
// replace something that a later file reads.
std::unique_ptr<AheadConversions> start_ahead_conversions(const ConversionRun& run,
                                                          const std::vector<FileJob>& jobs,
                                                          std::size_t threads) {
  if (threads == 0 || jobs.size() < 2 || run.observer ||
      !can_convert_ahead(run.source_folder, run.target_folder, run.map_file_path))
    return nullptr;
  AheadSettings settings{run.source_folder, run.prefix, run.suffix, run.remove_m40_m41,
                         run.map_file_path};
  return std::make_unique<AheadConversions>(jobs, std::move(settings), threads);
}

}  // namespace

std::string output_name(std::string_view name, std::string_view new_extension) {
  std::string result(name);
  const std::size_t dot = name.size() > 1 ? name.find_last_of('.') : std::string_view::npos;
  if (dot != std::string_view::npos && dot >= 1 && name_length(name.substr(dot + 1)) <= 3)
    result.resize(dot + 1);
  result += new_extension;
  return result;
}

std::string error_question(std::string_view name) {
  return "Beim Umspeichern der Datei " + std::string(name) +
         " ist ein Fehler aufgetreten. Soll der gesamte Vorgang abgebrochen werden?";
}

BatchSummary run_batch(const ConversionRun& run, RunFrontEnd& front_end) {
  BatchSummary summary;
  RunState state;
  state.flags.angle_pending = false;

  const auto entries = find_matching_entries(run.source_folder, run.file_mask);
  if (!entries) {
    summary.folder_unreadable = true;
    front_end.show_message("Das Verzeichnis " + run.source_folder + " kann nicht gelesen werden.");
    return summary;
  }
  summary.matched = entries->size();
  if (entries->empty()) {
    front_end.show_message(kNoFilesMessage);
    return summary;
  }

  std::vector<FileJob> jobs;
  for (const std::string& name : *entries) {
    jobs.push_back({join_path(run.source_folder, name),
                    run.dry_run
                        ? std::string()
                        : join_path(run.target_folder, output_name(name, run.new_extension))});
  }
  const std::size_t threads = worker_threads(run);
  std::unique_ptr<AheadConversions> ahead = start_ahead_conversions(run, jobs, threads);

  SubroutineMap subroutines(run.map_file_path);
  // Without workers converting ahead, they may convert the parts of a long file at once.
  ConversionOptions options{run.prefix, run.suffix,   run.remove_m40_m41, &subroutines,
                            &front_end, run.observer, ahead ? 0 : threads};
  bool opened = false;
  for (std::size_t i = 0; i < entries->size(); ++i) {
    FileOutcome outcome;
    outcome.name = (*entries)[i];
    outcome.input_path = jobs[i].input_path;
    outcome.output_path =
        join_path(run.target_folder, output_name(outcome.name, run.new_extension));
    front_end.show_progress(outcome.input_path, i + 1, entries->size());

    // A file converted ahead counts only when the run's state at its start is the one the
    // worker assumed; else it is converted here, as if there were no workers.
    std::unique_ptr<AheadResult> early = ahead ? ahead->take_next() : nullptr;
    if (early && early->usable && !state.flags.angle_pending) {
      outcome.status =
          run.dry_run || early->output.commit() ? ConvertStatus::kOk : ConvertStatus::kWriteFailed;
      outcome.stats = std::move(early->stats);
      state = std::move(early->state_after);
    } else {
      early.reset();
      outcome.status = convert_file(outcome.input_path, jobs[i].output_path, run.source_folder,
                                    options, state, outcome.stats);
    }
    outcome.result = result_of(outcome.status, state.parting);
    opened = outcome.status == ConvertStatus::kOk;
    if (outcome.result == FileOutcome::Result::kAbandoned && !run.dry_run) {
      std::error_code ignored;  // an output that was never there is fine
      std::filesystem::remove(to_path(outcome.output_path), ignored);
    }
    add_to_summary(outcome, summary);
    front_end.file_finished(outcome);

    if (outcome.result == FileOutcome::Result::kRunEnded) {
      summary.ended_early = true;
      break;
    }
    if (!opened) {
      // No output converted ahead outlives a question: the user may end the program there.
      ahead.reset();
      if (front_end.ask_yes_no(error_question(outcome.name))) {
        summary.ended_early = true;
        break;
      }
      const std::vector<FileJob> rest(jobs.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                      jobs.end());
      ahead = start_ahead_conversions(run, rest, threads);
    }
  }
  ahead.reset();  // every output converted ahead and not taken goes before the last message
  if (opened)
    front_end.show_message(state.parting.abort_all ? kRunEndedMessage : kRunSucceededMessage);
  return summary;
}

}  // namespace tx8conv
