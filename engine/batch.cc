#include "engine/batch.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include "base/native_path.h"
#include "base/temporary_name.h"
#include "base/utf8.h"
#include "engine/file_io.h"
#include "engine/folder_search.h"
#include "engine/parallel/files_ahead.h"
#include "engine/subroutine_map.h"

namespace tx8conv {
namespace {

void add_to_summary(const FileOutcome& outcome, BatchSummary& summary) {
  if (outcome.status == ConvertStatus::kOk)
    ++summary.converted;
  else if (user_stopped(outcome.status))
    ++summary.abandoned;
  else
    ++summary.failed;
  summary.lines_changed += outcome.stats.lines_changed;
  summary.cycles_built += outcome.stats.cycles_built;
  summary.calls_mapped += outcome.stats.calls_mapped;
  summary.calls_unmapped += outcome.stats.calls_unmapped;
}

// The processors this process may run on (its affinity), at least 1.
std::size_t usable_processors() {
#ifdef _WIN32
  DWORD_PTR process_mask = 0, system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask))
    return std::max<std::size_t>(std::popcount(static_cast<std::uint64_t>(process_mask)), 1);
#else
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    return std::max<std::size_t>(static_cast<std::size_t>(CPU_COUNT(&set)), 1);
#endif
  return std::max(std::thread::hardware_concurrency(), 1u);
}

// Workers that convert `jobs` from `first` on ahead of the run with its `options`, or null
// when there are none: fewer than two files, no threads, a dry run that shows its changes
// (they must come in order), or outputs that could replace inputs.
std::unique_ptr<FilesAhead> start_files_ahead(const ConversionRun& run,
                                              const ConversionOptions& options,
                                              const std::vector<FileJob>& jobs, std::size_t first) {
  const std::size_t threads = worker_threads_for(run.worker_threads, usable_processors());
  if (threads == 0 || jobs.size() < first + 2 || run.observer ||
      !can_convert_ahead(run.source_folder, run.target_folder))
    return nullptr;
  auto ahead = std::make_unique<FilesAhead>(std::vector<FileJob>(jobs.begin() + first, jobs.end()),
                                            run.source_folder, options, run.log, threads);
  return ahead->started() ? std::move(ahead) : nullptr;
}

// "A", "A und B", "A, B und C".
std::string listed(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " und " : ", ";
    text += names[i];
  }
  return text;
}

// For each entry, why it is refused because other entries have the same output name
// (empty for an entry with an output name of its own).
std::vector<std::string> collision_causes(const std::vector<std::string>& names,
                                          const std::vector<std::string>& output_names) {
  std::map<std::u32string, std::vector<std::size_t>> by_output;
  for (std::size_t i = 0; i < names.size(); ++i) by_output[name_key(output_names[i])].push_back(i);
  std::vector<std::string> causes(names.size());
  for (const auto& [key, entries] : by_output) {
    if (entries.size() < 2) continue;
    for (const std::size_t entry : entries) {
      std::vector<std::string_view> others;
      for (const std::size_t other : entries)
        if (other != entry) others.push_back(names[other]);
      causes[entry] = "Die Zieldatei " + output_names[entry] + " ergäbe sich auch aus " +
                      listed(others) +
                      "; keine dieser Dateien wird konvertiert, die Zieldatei bleibt, wie sie war.";
    }
  }
  return causes;
}

// The signal that asks the run to end, 0 if none.
int interrupt_signal(const ConversionRun& run) { return run.interrupt ? run.interrupt->load() : 0; }

// Takes the next file's conversion from the workers and gives it its name, when they have
// it exactly as the run would convert it now. Returns false when the run must convert the
// file itself; `worker_failed` then tells whether the workers' conversion failed.
bool take_converted_ahead(const ConversionRun& run, FilesAhead* ahead, const RunMapLookup& lookup,
                          RunState& state, FileOutcome& outcome, bool& worker_failed) {
  if (!ahead) return false;
  std::unique_ptr<AheadResult> early = ahead->take_next(state, lookup.table(), worker_failed);
  if (!early) return false;
  if (interrupt_signal(run) != 0) {
    outcome.status = ConvertStatus::kInterrupted;
    return true;
  }
  if (!run.dry_run && !early->output.commit()) {
    worker_failed = true;
    return false;
  }
  outcome.status = ConvertStatus::kOk;
  outcome.stats = std::move(early->stats);
  if (early->log.detail != FileLogDetail::kNone)
    outcome.log = std::make_shared<const FileLog>(std::move(early->log));
  state = std::move(early->state_after);
  return true;
}

// Converts the entry of `outcome` on the run's thread and sets its status: the output gets
// its name unless the run was interrupted meanwhile; an abandoned file's output is removed.
void convert_entry(const ConversionRun& run, const ConversionOptions& options, RunState& state,
                   FileOutcome& outcome) {
  const std::string output_path = run.dry_run ? std::string() : outcome.output_path;
  PendingOutput output;
  std::shared_ptr<FileLog> log;
  std::optional<FileLogger> logger;
  if (run.log != FileLogDetail::kNone) {
    log = std::make_shared<FileLog>();
    logger.emplace(*log, run.log, options);
  }
  outcome.status =
      convert_file_uncommitted(outcome.input_path, output_path, run.source_folder,
                               logger ? logger->options() : options, state, outcome.stats, output);
  if (logger) logger->finish(outcome.status, outcome.stats);
  outcome.log = std::move(log);
  if (interrupt_signal(run) != 0) {
    outcome.status = ConvertStatus::kInterrupted;  // what was written is discarded
    outcome.stats = FileStats();
  } else if (keeps_output(outcome.status) && !output_path.empty() && !output.commit()) {
    outcome.status = ConvertStatus::kWriteFailed;
  } else if (outcome.status == ConvertStatus::kAbandoned && !output_path.empty()) {
    std::error_code ignored;  // an output that was never there is fine
    std::filesystem::remove(to_path(outcome.output_path), ignored);
  }
}

}  // namespace

const FileLog& log_of(const FileOutcome& outcome) {
  static const FileLog kNothingLogged;
  return outcome.log ? *outcome.log : kNothingLogged;
}

std::string output_name(std::string_view name, std::string_view new_extension) {
  std::string result(name);
  const std::size_t dot = name.size() > 1 ? name.find_last_of('.') : std::string_view::npos;
  if (dot != std::string_view::npos && dot >= 1 && count_characters(name.substr(dot + 1)) <= 3)
    result.resize(dot + 1);
  result += new_extension;
  return result;
}

std::string error_question(std::string_view name, std::string_view cause) {
  return "Beim Umspeichern der Datei " + std::string(name) +
         " ist ein Fehler aufgetreten. Soll der gesamte Vorgang abgebrochen werden?\r" +
         std::string(cause);
}

std::string closing_message(std::string_view message, long calls_unmapped,
                            std::string_view missing_map) {
  std::string text(message);
  if (calls_unmapped <= 0) return text;
  text += calls_unmapped == 1 ? "\r1 Unterprogrammaufruf blieb ohne Zuordnung unverändert."
                              : "\r" + std::to_string(calls_unmapped) +
                                    " Unterprogrammaufrufe blieben ohne Zuordnung unverändert.";
  if (!missing_map.empty())
    text += "\rDie Zuordnungsdatei \"" + std::string(missing_map) + "\" wurde nicht gefunden.";
  return text;
}

std::size_t worker_threads_for(int requested, std::size_t processors) {
  // More threads gain nothing: the disk and the target folder are the limit then, and each
  // holds open files and buffers.
  constexpr std::size_t kMostWorkerThreads = 8;
  if (requested >= 0) return static_cast<std::size_t>(requested);
  return processors > 1 ? std::min(processors, kMostWorkerThreads) : 0;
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
  if (!run.dry_run) remove_leftover_temporaries(run.target_folder);

  std::vector<std::string> output_names;
  for (const std::string& name : *entries)
    output_names.push_back(output_name(name, run.new_extension));
  const std::vector<std::string> collisions = collision_causes(*entries, output_names);
  // Workers convert only the entries that the run converts; jobs_before[i] of them come
  // before entry i.
  std::vector<FileJob> jobs;
  std::vector<std::size_t> jobs_before(entries->size() + 1, 0);
  for (std::size_t i = 0; i < entries->size(); ++i) {
    if (collisions[i].empty())
      jobs.push_back({join_path(run.source_folder, (*entries)[i]),
                      run.dry_run ? std::string() : join_path(run.target_folder, output_names[i])});
    jobs_before[i + 1] = jobs.size();
  }
  SubroutineMap map(run.map_file_path);
  RunMapLookup lookup(map, front_end);
  ConversionOptions options{run.prefix, run.suffix, run.remove_m40_m41,
                            &lookup,    &lookup,    run.observer};
  options.faults = run.faults;
  std::unique_ptr<FilesAhead> ahead = start_files_ahead(run, options, jobs, 0);
  bool workers_off = false;
  ConvertStatus last_status = ConvertStatus::kOk;
  for (std::size_t i = 0; i < entries->size(); ++i) {
    if ((summary.interrupted_by = interrupt_signal(run)) != 0) break;
    FileOutcome outcome;
    outcome.name = (*entries)[i];
    outcome.input_path = join_path(run.source_folder, outcome.name);
    outcome.output_path = join_path(run.target_folder, output_names[i]);
    front_end.show_progress(outcome.input_path, i + 1, entries->size());

    start_file(state, outcome.input_path, run.source_folder);
    lookup.start_file();
    bool worker_failed = false;
    if (!collisions[i].empty()) {
      outcome.status = ConvertStatus::kNameCollision;
    } else if (!take_converted_ahead(run, ahead.get(), lookup, state, outcome, worker_failed)) {
      ahead.reset();  // nothing written ahead waits while the run converts, asks or fails
      convert_entry(run, options, state, outcome);
    }
    if (outcome.status == ConvertStatus::kInterrupted)
      summary.interrupted_by = interrupt_signal(run);
    if (is_failure(outcome.status))
      outcome.cause = outcome.status == ConvertStatus::kNameCollision ? collisions[i]
                                                                      : describe(outcome.status);
    last_status = outcome.status;
    add_to_summary(outcome, summary);
    front_end.file_finished(outcome);

    if (summary.interrupted_by != 0) break;
    if (outcome.status == ConvertStatus::kRunEnded) {
      summary.ended_early = true;
      break;
    }
    if (is_failure(outcome.status)) {
      ahead.reset();
      if (front_end.ask_yes_no(error_question(outcome.name, outcome.cause))) {
        summary.ended_early = true;
        break;
      }
    }
    // A file that failed for a worker but not for the run met a shortage (of disk space or
    // descriptors, say) that the workers make worse: the run goes on without them.
    if (worker_failed && !is_failure(outcome.status)) workers_off = true;
    if (!ahead && !workers_off) ahead = start_files_ahead(run, options, jobs, jobs_before[i + 1]);
  }
  ahead.reset();  // before the closing message
  if (summary.interrupted_by == 0 && !is_failure(last_status)) {
    const bool map_missing = !std::filesystem::exists(to_path(run.map_file_path));
    front_end.show_message(closing_message(
        last_status == ConvertStatus::kRunEnded ? kRunEndedMessage : kRunSucceededMessage,
        summary.calls_unmapped, map_missing ? run.map_file_path : ""));
  }
  return summary;
}

}  // namespace tx8conv
