// generate_programs: writes the data of bench/compare.sh into one folder, the same bytes for
// the same seed and sizes:
//   big/BIG.CNC      one program of about --big-mb megabytes (10^6 bytes)
//   folder/P*.CNC    --files programs of 2 to 20 KB each
//   calls/CALLS.CNC  a program of --calls subroutine calls
//   Varsik.INI       the subroutine map of --map-entries entries that every call names
// Whatever these names held before is replaced.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "bench/program_generator.h"

namespace {

namespace fs = std::filesystem;
using tx8conv::ProgramGenerator;
using tx8conv::SeededRandom;

constexpr long kSmallestProgram = 2 * 1024;
constexpr long kLargestProgram = 20 * 1024;

// Writes `bytes` to `path`. Returns false, after saying why, when that fails.
bool write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::cerr << "generate_programs: cannot write " << path.string() << "\n";
  return static_cast<bool>(out);
}

// "P00042.CNC" for `index` 42.
std::string folder_file_name(long index) {
  char name[32];
  std::snprintf(name, sizeof name, "P%05ld.CNC", index);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes the reproducible data of the whole-process benchmark."};
  std::uint64_t seed = 1;
  long big_megabytes = 100;
  long files = 10000;
  long calls = 100000;
  int map_entries = 1000;
  std::string folder;
  app.add_option("--seed", seed, "Seed of every random choice");
  app.add_option("--big-mb", big_megabytes, "Size of big/BIG.CNC in 10^6 bytes")
      ->check(CLI::PositiveNumber);
  app.add_option("--files", files, "Number of programs in folder/")->check(CLI::PositiveNumber);
  app.add_option("--calls", calls, "Subroutine calls in calls/CALLS.CNC")
      ->check(CLI::PositiveNumber);
  app.add_option("--map-entries", map_entries, "Entries of Varsik.INI")->check(CLI::PositiveNumber);
  app.add_option("folder", folder, "Folder that receives the data")->required();
  CLI11_PARSE(app, argc, argv);

  const fs::path root(folder);
  std::error_code error;
  for (const char* owned : {"big", "folder", "calls", "Varsik.INI"}) fs::remove_all(root / owned);
  for (const char* sub : {"big", "folder", "calls"}) fs::create_directories(root / sub, error);
  if (error) {
    std::cerr << "generate_programs: cannot create folders in " << folder << "\n";
    return 1;
  }

  if (!write_file(root / "Varsik.INI", tx8conv::subroutine_map_text(map_entries))) return 1;

  ProgramGenerator big(seed, map_entries);
  if (!write_file(root / "big" / "BIG.CNC",
                  big.program(static_cast<std::size_t>(big_megabytes) * 1000 * 1000)))
    return 1;

  ProgramGenerator small(seed + 1, map_entries);
  SeededRandom sizes{seed + 2};
  for (long i = 1; i <= files; ++i) {
    const auto size = static_cast<std::size_t>(sizes.between(kSmallestProgram, kLargestProgram));
    if (!write_file(root / "folder" / folder_file_name(i), small.program(size))) return 1;
  }

  ProgramGenerator caller(seed + 3, map_entries);
  if (!write_file(root / "calls" / "CALLS.CNC", caller.call_program(calls))) return 1;
  return 0;
}
