// What a record costs per file, apart from the file work: converting a program of the
// folder benchmark's size in memory without a log and with a full one (the changed lines,
// the cycles and the mapped calls), and writing that file's entry into the JSON record.
// The digests are not taken here: a file's reading and writing feed them, at the speed of
// the platform's SHA-256.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/program_generator.h"
#include "engine/convert.h"
#include "engine/file_log.h"
#include "engine/memory_stream.h"
#include "record/json_record.h"

namespace tx8conv {
namespace {

// About the size of a program of bench/compare.sh's folder.
constexpr std::size_t kProgramSize = 15'000;

// Maps every number, as the benchmark's map does for every call its programs make.
class MapEverything : public SubroutineLookup {
 public:
  std::optional<std::string_view> find_replacement(std::string_view) override { return "L817"; }
};

const std::string& program() {
  static const std::string text = ProgramGenerator(1, 1000).program(kProgramSize);
  return text;
}

// Converts the program in memory with a full log, and returns the log.
std::shared_ptr<FileLog> convert_logged() {
  MapEverything map;
  ConversionOptions options;
  options.subroutines = &map;
  auto log = std::make_shared<FileLog>();
  FileLogger logger(*log, FileLogDetail::kFull, options);
  RunState run;
  FileStats stats;
  MemorySource in(program());
  MemorySink out;
  const ConvertStatus status = convert_stream(in, out, logger.options(), run, stats);
  logger.finish(status, stats);
  return log;
}

void convert_without_log(benchmark::State& state) {
  MapEverything map;
  ConversionOptions options;
  options.subroutines = &map;
  for (auto _ : state) {
    RunState run;
    FileStats stats;
    MemorySource in(program());
    MemorySink out;
    benchmark::DoNotOptimize(convert_stream(in, out, options, run, stats));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program().size()));
}
BENCHMARK(convert_without_log);

void convert_with_log(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(convert_logged().get());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program().size()));
}
BENCHMARK(convert_with_log);

// Writes the entry of the program's conversion 1,000 times into a JSON record.
void json_entries(benchmark::State& state) {
  RecordedFile file;
  file.outcome.name = "P00001.CNC";
  file.outcome.input_path = "/shop/programs/P00001.CNC";
  file.outcome.output_path = "/shop/tx8d/P00001.CN1";
  file.outcome.log = convert_logged();
  file.input_sha256 = file.outcome.log->input_sha256;
  file.output_sha256 = file.outcome.log->output_sha256;
  const std::string path =
      (std::filesystem::temp_directory_path() / "tx8conv-record-bench.json").string();
  constexpr int kFiles = 1000;
  for (auto _ : state) {
    const std::unique_ptr<RecordWriter> record = make_json_record(path);
    if (!record->begin(RunHeader{})) state.SkipWithError("the record cannot be written");
    for (int i = 0; i < kFiles; ++i) record->add(file);
    record->finish(RunFooter{});
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(json_entries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tx8conv

BENCHMARK_MAIN();
