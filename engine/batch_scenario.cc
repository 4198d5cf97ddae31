/*
 * Turns any byte string into a batch scenario and checks that worker threads change nothing the
 * user sees or gets: compare_batch_runs writes the scenario's programs into a temporary source
 * folder, and run_once runs run_batch on it once with no workers and once with the scenario's
 * workers. Each run has its own target folder and map file, the same injected file faults
 * (ScenarioFaults) and a RecordingFrontEnd that answers from the scenario and changes the map or
 * sets the interrupt at chosen moments. The two records of messages, questions, outcomes, totals
 * and output bytes must be equal; otherwise the first differing line is returned.
 */
#include "engine/batch_scenario.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "engine/batch.h"
#include "engine/temp_folder.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// Ends each leading text section and separates the prefix from the suffix; a section that runs to
// the end of the input needs none.
constexpr char kSectionEnd = '\xff';
// The fault groups of a scenario: four kinds for each of up to eight programs.
constexpr std::size_t kMostFaults = 32;

struct Scenario {
  std::size_t programs = 1;
  bool remove_m40_m41 = false;
  // The worker threads of the second run only; the first run always has none.
  int workers = 2;
  bool dry_run = false;
  bool map_changes = false;
  bool change_at_question = false;  // the map changes while the first question is open
  // Taken modulo the program count, so it always names an existing file.
  std::size_t change_before = 0;    // else the file (from 0) before which it changes
  std::string map;
  std::string changed_map;
  std::string answers;
  std::vector<std::string> texts;
  std::vector<std::string> names;  // of the programs in the source folder
  std::string prefix;
  std::string suffix;
  // Counts the files open at once across all threads.
  int open_file_limit = 0;  // 0: none
  int interrupt_at = -1;    // the file as whose start the run is interrupted; -1: none
  struct Fault {
    int kind;
    std::size_t program;
    std::uint64_t offset;
  };
  std::vector<Fault> faults;
};

// Every byte string gives a scenario, since missing bytes read as 0 and missing sections as empty.
// Example: a first byte of 0x0B gives 4 programs (1 + 3), M40/M41 removal on and 2 workers.
Scenario parse_scenario(std::string_view bytes) {
  Scenario s;
  const auto byte_at = [&](std::size_t i) {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : std::uint8_t{0};
  };
  const std::uint8_t flags = byte_at(0);
  s.programs = 1 + (flags & 7);
  s.remove_m40_m41 = flags & 8;
  s.workers = flags & 16 ? 3 : 2;
  s.dry_run = flags & 32;
  s.map_changes = flags & 64;
  s.change_at_question = flags & 128;
  s.change_before = byte_at(1) % s.programs;
  bytes.remove_prefix(std::min<std::size_t>(2, bytes.size()));

  std::vector<std::string> sections;
  // Reads the map, the changed map, the answers and one text per program; once the input is used
  // up, find gives npos on the empty view and each further section is empty, so the loop still
  // ends.
  while (sections.size() < 3 + s.programs) {
    const std::size_t end = bytes.find(kSectionEnd);
    sections.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
  s.map = sections[0];
  s.changed_map = sections[1];
  s.answers = sections[2];
  s.texts.assign(sections.begin() + 3, sections.end());
  for (std::size_t i = 0; i < s.programs; ++i) s.names.push_back("P" + std::to_string(i) + ".CNC");

  const auto extra = [&](std::size_t i) {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : std::uint8_t{0};
  };
  // Bit i of the first extra byte renames program i so that its output name clashes: P0.C1 and
  // P0.CNC both give P0.CN1, so both become name collisions.
  for (std::size_t i = 1; i < s.programs; ++i)
    if (extra(0) & (1u << i)) s.names[i] = "P" + std::to_string(i - 1) + ".C" + std::to_string(i);
  // 0 to 4 files open at once; 0 sets no limit.
  s.open_file_limit = extra(1) % 5;
  // A byte of 0 means no interruption; otherwise the file is (byte - 1) modulo the program count.
  if (extra(2) != 0) s.interrupt_at = static_cast<int>((extra(2) - 1) % s.programs);
  std::size_t at = 3;
  // Each further group of four bytes is one fault: its kind modulo 4, its program modulo the
  // count, and a 16-bit offset, high byte first (0x01, 0x2C gives 300); a trailing group shorter
  // than four bytes is dropped.
  for (; at + 4 <= bytes.size() && s.faults.size() < kMostFaults; at += 4)
    s.faults.push_back({extra(at) % 4, extra(at + 1) % s.programs,
                        static_cast<std::uint64_t>(extra(at + 2)) << 8 | extra(at + 3)});
  // Only an input that fills every fault group reaches a prefix and a suffix; shorter inputs
  // convert without them.
  if (s.faults.size() == kMostFaults && at < bytes.size()) {
    const std::string_view rest = bytes.substr(at);
    const std::size_t end = rest.find(kSectionEnd);
    s.prefix = rest.substr(0, end);
    if (end != std::string_view::npos) s.suffix = rest.substr(end + 1);
  }
  return s;
}

// The scenario's faults, by the file name of each input and output.
class ScenarioFaults : public FileFaults {
 public:
  // Input names and output names both lead to their program, by bare file name, so the same faults
  // hit both runs whatever their target folders; emplace keeps the first program for an output
  // name that two inputs share.
  explicit ScenarioFaults(const Scenario& s) : scenario_(s) {
    for (std::size_t i = 0; i < s.programs; ++i) {
      program_of_[s.names[i]] = i;
      program_of_.emplace(output_name(s.names[i], "CN1"), i);
    }
  }

  // Kinds 0 and 1 make opening the input or creating the output fail with EIO or ENOSPC; otherwise
  // the open counts against the descriptor limit.
  int open_input(const std::string& path) override {
    return fault_at(path, 0) ? EIO : take_descriptor();
  }
  int create_output(const std::string& final_path) override {
    return fault_at(final_path, 1) ? ENOSPC : take_descriptor();
  }
  void closed() override { --open_; }
  // Kinds 3 and 2 give the fault's offset as the room of the input or the output, and UINT64_MAX
  // when the program has no such fault.
  std::uint64_t input_room(const std::string& path) override {
    const Scenario::Fault* fault = fault_at(path, 3);
    return fault ? fault->offset : UINT64_MAX;
  }
  std::uint64_t output_room(const std::string& final_path) override {
    const Scenario::Fault* fault = fault_at(final_path, 2);
    return fault ? fault->offset : UINT64_MAX;
  }

 private:
  // The first fault of `kind` of the program that `path` belongs to, or null.
  const Scenario::Fault* fault_at(const std::string& path, int kind) const {
    // Only the file name is compared, so the folder a path lies in does not matter.
    const auto program = program_of_.find(fs::path(path).filename().string());
    if (program == program_of_.end()) return nullptr;
    // Only the first fault of a kind per program counts; later ones of that kind are ignored.
    for (const Scenario::Fault& fault : scenario_.faults)
      if (fault.kind == kind && fault.program == program->second) return &fault;
    return nullptr;
  }
  // Counts a file that opens, or gives EMFILE when the limit is reached.
  int take_descriptor() {
    // With a limit, an increment past it is undone, so a refused open leaves the count unchanged;
    // example: with a limit of 2 and two files open, the third gets EMFILE.
    if (scenario_.open_file_limit > 0 && ++open_ > scenario_.open_file_limit) {
      --open_;
      return EMFILE;
    }
    // Without a limit files are still counted, so that closed() keeps the count balanced.
    if (scenario_.open_file_limit == 0) ++open_;
    return 0;
  }

  const Scenario& scenario_;
  std::map<std::string, std::size_t> program_of_;
  // Atomic, since worker threads open and close files while the run's thread does.
  std::atomic<int> open_{0};
};

// Seventeen significant digits tell any two different doubles apart, so a request with slightly
// different values shows as a difference.
std::string exact(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Records everything the run shows and asks in one text, and answers from the scenario.
class RecordingFrontEnd : public RunFrontEnd {
 public:
  // `event` is called with the number (from 0) of each file that starts, and with -1 when a
  // request for missing values comes.
  RecordingFrontEnd(std::string_view answers, std::function<void(int)> event)
      : answers_(answers), event_(std::move(event)) {}

  void show_progress(std::string_view input_path, std::size_t index, std::size_t count) override {
    log_ << "progress " << input_path << ' ' << index << '/' << count << '\n';
    // The index counts from 1, the event's file numbers from 0.
    event_(static_cast<int>(index) - 1);
  }
  void show_message(std::string_view text) override { log_ << "message " << text << '\n'; }
  bool ask_yes_no(std::string_view text) override {
    // The low bit of the next answer is Yes; once the answers run out, every question gets No.
    const bool yes = next_answer().value_or(0) & 1;
    log_ << "question " << text << " -> " << yes << '\n';
    return yes;
  }
  void file_finished(const FileOutcome& outcome) override {
    const FileStats& stats = outcome.stats;
    // Only the output's file name is recorded, so the two runs' records can match although their
    // target folders differ.
    log_ << "finished " << outcome.name << " as " << fs::path(outcome.output_path).filename()
         << ": " << static_cast<int>(outcome.status) << ' ' << outcome.cause << ' '
         << stats.lines_changed << ' ' << stats.cycles_built << ' ' << stats.calls_mapped << ' '
         << stats.calls_unmapped;
    for (const UnmappedCall& call : stats.unmapped_calls)
      log_ << ' ' << call.line_number << ':' << call.digits;
    log_ << '\n';
  }
  void request_missing_parameters(PartingParameters& p) override {
    double* const values[] = {&p.material_diameter,   &p.part_length,  &p.parting_tool_width,
                              &p.parting_speed,       &p.parting_feed, &p.part_diameter,
                              &p.tube_inner_diameter, &p.chamfer,      &p.zero_point};
    // The values are recorded as they arrive, before any are filled in, so both runs must ask with
    // the same values.
    log_ << "request " << static_cast<int>(p.parameter_set) << ' ' << p.input_path;
    for (const double* value : values) log_ << ' ' << exact(*value);
    log_ << '\n';
    event_(-1);
    // Both flags are cleared first, so only this answer decides.
    p.abort_all = p.abort_file = false;
    const std::optional<std::uint8_t> answer = next_answer();
    // Answer 0 or none abandons the file, 1 ends the run, any other fills every negative value
    // with a quarter of the answer; example: 6 sets each to 1.5.
    if (!answer || *answer == 0) {
      p.abort_file = true;
    } else if (*answer == 1) {
      p.abort_all = true;
    } else {
      for (double* value : values)
        if (*value < 0) *value = *answer * 0.25;
    }
  }

  std::string log() const { return log_.str(); }

 private:
  std::optional<std::uint8_t> next_answer() {
    if (answers_.empty()) return std::nullopt;
    const auto answer = static_cast<std::uint8_t>(answers_.front());
    answers_.remove_prefix(1);
    return answer;
  }

  // Consumed from the front by questions and requests alike, in the order they come.
  std::string_view answers_;
  std::function<void(int)> event_;
  std::ostringstream log_;
};

void write_file(const fs::path& path, std::string_view bytes) {
  // Binary, so the scenario's bytes land unchanged on every platform.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What a run showed and asked, its totals and the target folder's files with their bytes.
std::string run_once(const Scenario& s, const fs::path& root, const std::string& name,
                     int workers) {
  // Each run gets its own target folder and map file, so the first run's map change and outputs
  // never reach the second.
  const fs::path target = root / name;
  const fs::path map_path = root / (name + ".INI");
  fs::create_directory(target);
  write_file(map_path, s.map);

  ConversionRun run;
  run.source_folder = (root / "src").string();
  run.file_mask = "P*";
  run.target_folder = target.string();
  run.new_extension = "CN1";
  run.prefix = s.prefix;
  run.suffix = s.suffix;
  run.map_file_path = map_path.string();
  run.remove_m40_m41 = s.remove_m40_m41;
  run.dry_run = s.dry_run;
  run.worker_threads = workers;
  ScenarioFaults faults(s);
  run.faults = &faults;
  std::atomic<int> interrupt{0};
  run.interrupt = &interrupt;
  bool changed = false;
  RecordingFrontEnd front_end(s.answers, [&](int event) {
    // A change at the question waits for the first request (event -1); otherwise it comes as file
    // change_before starts, and it happens only once.
    const int change_at = s.change_at_question ? -1 : static_cast<int>(s.change_before);
    if (s.map_changes && !changed && event == change_at) {
      write_file(map_path, s.changed_map);
      changed = true;
    }
    // Set as the file's progress shows, after run_batch has checked at the top of its loop, so the
    // file in hand is the first to see the interrupt.
    if (event >= 0 && event == s.interrupt_at) interrupt = 2;
  });
  const BatchSummary summary = run_batch(run, front_end);

  std::ostringstream record;
  record << front_end.log() << "summary " << summary.folder_unreadable << ' ' << summary.matched
         << ' ' << summary.converted << ' ' << summary.abandoned << ' ' << summary.failed << ' '
         << summary.ended_early << ' ' << summary.lines_changed << ' ' << summary.cycles_built
         << ' ' << summary.calls_mapped << ' ' << summary.calls_unmapped << ' '
         << summary.interrupted_by << '\n';
  std::vector<fs::path> outputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(target))
    outputs.push_back(entry.path());
  // Sorted, since directory_iterator gives no fixed order.
  std::sort(outputs.begin(), outputs.end());
  for (const fs::path& output : outputs) {
    std::ifstream in(output, std::ios::binary);
    // Every entry of the target folder is listed, so a temporary file left behind makes the
    // records differ as well.
    record << "file " << output.filename() << '\n' << in.rdbuf() << "\nend of file\n";
  }
  return record.str();
}

// The first line in which `a` and `b` differ, with both versions.
std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream in_a(a), in_b(b);
  std::string line_a, line_b;
  // Lines count from 1; a record that runs out shows as (end).
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(in_a, line_a));
    const bool more_b = static_cast<bool>(std::getline(in_b, line_b));
    if (!more_a && !more_b) return "";
    if (more_a != more_b || line_a != line_b)
      return "line " + std::to_string(line) + ":\n  one thread: " + (more_a ? line_a : "(end)") +
             "\n  workers:    " + (more_b ? line_b : "(end)");
  }
}

}  // namespace

std::string compare_batch_runs(std::string_view bytes) {
  const Scenario s = parse_scenario(bytes);
  TempFolder root;
  fs::create_directory(root.path() / "src");
  for (std::size_t i = 0; i < s.programs; ++i) {
    const fs::path program = root.path() / "src" / s.names[i];
    // A text of just "/" makes the program a folder instead of a file: an entry that matches the
    // mask but is no file.
    if (s.texts[i] == "/")
      fs::create_directory(program);
    else
      write_file(program, s.texts[i]);
  }
  // Both runs read the same source folder; the run without workers comes first and its record is
  // the reference.
  const std::string alone = run_once(s, root.path(), "alone", 0);
  const std::string ahead = run_once(s, root.path(), "ahead", s.workers);
  return alone == ahead ? "" : first_difference(alone, ahead);
}

}  // namespace tx8conv
