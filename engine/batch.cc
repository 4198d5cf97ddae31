#include "engine/batch.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

#include "base/native_path.h"
#include "base/utf8.h"
#include "engine/file_io.h"
#include "engine/folder_search.h"
#include "engine/parallel/files_ahead.h"
#include "engine/subroutine_map.h"

namespace tx8conv {
namespace {

void add_to_summary(const FileOutcome& outcome, BatchSummary& summary) {
  switch (outcome.status) {
    case ConvertStatus::kOk:
      ++summary.converted;
      break;
    case ConvertStatus::kAbandoned:
    case ConvertStatus::kRunEnded:
      ++summary.abandoned;
      break;
    default:
      ++summary.failed;
      break;
  }
  summary.lines_changed += outcome.stats.lines_changed;
  summary.cycles_built += outcome.stats.cycles_built;
  summary.calls_mapped += outcome.stats.calls_mapped;
  summary.calls_unmapped += outcome.stats.calls_unmapped;
}

// True when the files of an entry could be opened and converted; only then is the run's
// closing message shown after it, and else the user is asked whether to go on.
bool files_opened(ConvertStatus status) {
  return status == ConvertStatus::kOk || status == ConvertStatus::kAbandoned ||
         status == ConvertStatus::kRunEnded;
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

// Workers that convert `jobs` from `first` on ahead of the run, or null when there are
// none: fewer than two files, no threads, a dry run that shows its changes (they must come
// in order), or outputs that could replace inputs.
std::unique_ptr<FilesAhead> start_files_ahead(const ConversionRun& run,
                                              const std::vector<FileJob>& jobs, std::size_t first) {
  const std::size_t threads = worker_threads(run);
  if (threads == 0 || jobs.size() < first + 2 || run.observer ||
      !can_convert_ahead(run.source_folder, run.target_folder))
    return nullptr;
  AheadSettings settings{run.source_folder, run.prefix, run.suffix, run.remove_m40_m41};
  return std::make_unique<FilesAhead>(std::vector<FileJob>(jobs.begin() + first, jobs.end()),
                                      std::move(settings), threads);
}

}  // namespace

std::string output_name(std::string_view name, std::string_view new_extension) {
  std::string result(name);
  const std::size_t dot = name.size() > 1 ? name.find_last_of('.') : std::string_view::npos;
  if (dot != std::string_view::npos && dot >= 1 && count_characters(name.substr(dot + 1)) <= 3)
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
  std::unique_ptr<FilesAhead> ahead = start_files_ahead(run, jobs, 0);

  SubroutineMap map(run.map_file_path);
  RunMapLookup lookup(map, front_end);
  const ConversionOptions options{run.prefix, run.suffix, run.remove_m40_m41,
                                  &lookup,    &lookup,    run.observer};
  ConvertStatus last_status = ConvertStatus::kOk;
  for (std::size_t i = 0; i < entries->size(); ++i) {
    FileOutcome outcome;
    outcome.name = (*entries)[i];
    outcome.input_path = jobs[i].input_path;
    outcome.output_path =
        join_path(run.target_folder, output_name(outcome.name, run.new_extension));
    front_end.show_progress(outcome.input_path, i + 1, entries->size());

    start_file(state, outcome.input_path, run.source_folder);
    lookup.start_file();
    if (const std::unique_ptr<AheadResult> early =
            ahead ? ahead->take_next(state, lookup.table()) : nullptr) {
      outcome.status =
          run.dry_run || early->output.commit() ? ConvertStatus::kOk : ConvertStatus::kWriteFailed;
      outcome.stats = std::move(early->stats);
      state = std::move(early->state_after);
    } else {
      outcome.status = convert_file(outcome.input_path, jobs[i].output_path, run.source_folder,
                                    options, state, outcome.stats);
    }
    last_status = outcome.status;
    if (outcome.status == ConvertStatus::kAbandoned && !run.dry_run) {
      std::error_code ignored;  // an output that was never there is fine
      std::filesystem::remove(to_path(outcome.output_path), ignored);
    }
    add_to_summary(outcome, summary);
    front_end.file_finished(outcome);

    if (outcome.status == ConvertStatus::kRunEnded) {
      summary.ended_early = true;
      break;
    }
    if (!files_opened(outcome.status)) {
      // The outputs written ahead must not be left about while the user decides.
      ahead.reset();
      if (front_end.ask_yes_no(error_question(outcome.name))) {
        summary.ended_early = true;
        break;
      }
      ahead = start_files_ahead(run, jobs, i + 1);
    }
  }
  ahead.reset();  // before the closing message
  if (files_opened(last_status))
    front_end.show_message(last_status == ConvertStatus::kRunEnded ? kRunEndedMessage
                                                                   : kRunSucceededMessage);
  return summary;
}

}  // namespace tx8conv
