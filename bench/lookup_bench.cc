// Subroutine lookups in a map file of 1,000 entries: hitting the first entry, hitting the
// last one, and missing. Three ways are measured:
//   cached       the table answers after one look at the file's state (the usual case);
//   reread       the file is read for every lookup, as while it was saved only moments ago;
//   every_value  the file is read for every value the lookup needs, the plain way.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "engine/subroutine_map.h"

namespace tx8conv {
namespace {

constexpr int kEntries = 1000;

void cached_lookup(benchmark::State& state, const std::string& map_path,
                   const std::string& digits) {
  SubroutineMap map(map_path);
  for (auto _ : state) benchmark::DoNotOptimize(map.current()->find(digits));
}

// A clock in 1970 makes every read look as fresh as the file: none is trusted.
std::int64_t start_of_1970() { return 0; }

void reread_lookup(benchmark::State& state, const std::string& map_path,
                   const std::string& digits) {
  SubroutineMap map(map_path, {start_of_1970});
  for (auto _ : state) benchmark::DoNotOptimize(map.current()->find(digits));
}

void every_value_lookup(benchmark::State& state, const std::string& map_path,
                        const std::string& digits) {
  for (auto _ : state) benchmark::DoNotOptimize(lookup_subroutine(digits, map_path));
}

std::string map_of_1000_entries() {
  std::string map = "[Subroutines]\r\nanz=" + std::to_string(kEntries) + "\r\n[TX8]\r\n";
  for (int i = 1; i <= kEntries; ++i)
    map += "sub" + std::to_string(i) + "=" + std::to_string(1000 + i) + "\r\n";
  map += "[TX8D]\r\n";
  for (int i = 1; i <= kEntries; ++i)
    map += "sub" + std::to_string(i) + "=L" + std::to_string(i) + "\r\n";
  return map;
}

// Waits until the file was last changed long enough ago for the map to trust what it reads.
void wait_until_settled(const std::string& path) {
  constexpr std::int64_t kMarginNs = (kRacyMarginSeconds + 1) * 1'000'000'000;
  while (take_file_snapshot(path)->changed_ns > wall_clock_ns() - kMarginNs)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

}  // namespace
}  // namespace tx8conv

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace tx8conv;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  std::random_device entropy;
  fs::path dir;
  do {
    dir = fs::temp_directory_path() / ("tx8conv-bench-" + std::to_string(entropy()));
  } while (!fs::create_directory(dir));
  const std::string map_path = (dir / "Varsik.INI").string();
  std::ofstream(map_path, std::ios::binary) << map_of_1000_entries();
  wait_until_settled(map_path);

  const std::pair<std::string, std::string> lookups[] = {
      {"hit_first", "1001"}, {"hit_last", "2000"}, {"miss", "999999"}};
  for (const auto& [name, digits] : lookups) {
    benchmark::RegisterBenchmark(("cached/" + name).c_str(), cached_lookup, map_path, digits);
    benchmark::RegisterBenchmark(("reread/" + name).c_str(), reread_lookup, map_path, digits);
    benchmark::RegisterBenchmark(("every_value/" + name).c_str(), every_value_lookup, map_path,
                                 digits);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(dir);
  return 0;
}
