// file_work_floor: the file work of a tx8conv run without the conversion, the floor that
// tx8conv's own time is read against in bench/compare.sh. It lists the *.CNC files of the
// source folder as tx8conv does, reads each one through the engine's InputFile, writes its
// bytes unchanged through PendingOutput (an output that gets the name <name>.CN1 in the
// target folder only when complete) and takes the state of the map file as often as
// tx8conv checks it (--map-checks for the whole run, spread evenly over the files). It
// does all this on one thread. What tx8conv needs beyond this floor is the conversion
// itself.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/native_path.h"
#include "engine/file_io.h"
#include "engine/folder_search.h"
#include "engine/subroutine_map.h"

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;  // as the conversion reads

// Copies `input_path` to `output_path` the way tx8conv writes an output. Returns false,
// after saying why, when that fails.
bool copy_as_tx8conv_would(const std::string& input_path, const std::string& output_path,
                           char* buffer) {
  tx8conv::InputFile input;
  tx8conv::PendingOutput output;
  if (!input.open(input_path) || input.is_same_file_as(output_path) || !output.open(output_path)) {
    std::cerr << "file_work_floor: cannot copy " << input_path << "\n";
    return false;
  }
  long count = 0;
  while ((count = input.read(buffer, kChunkSize)) > 0) {
    if (!output.write({buffer, static_cast<std::size_t>(count)})) break;
  }
  if (count < 0 || !output.commit()) {
    std::cerr << "file_work_floor: cannot copy " << input_path << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"The file work of a tx8conv run without the conversion."};
  std::string source;
  std::string target;
  std::string map_path;
  long map_checks = 0;
  app.add_option("-s,--source", source, "Folder of the *.CNC programs")->required();
  app.add_option("-t,--target", target, "Folder that receives the *.CN1 copies")->required();
  app.add_option("--map", map_path, "Map file whose state is taken")->required();
  app.add_option("--map-checks", map_checks, "Map checks of the whole run")
      ->check(CLI::NonNegativeNumber);
  CLI11_PARSE(app, argc, argv);

  const std::optional<std::vector<std::string>> names =
      tx8conv::find_matching_entries(source, "*.CNC");
  std::error_code error;
  std::filesystem::create_directories(target, error);
  if (!names || error) {
    std::cerr << "file_work_floor: cannot list " << source << " or create " << target << "\n";
    return 1;
  }
  const auto buffer = std::make_unique_for_overwrite<char[]>(kChunkSize);
  const long files = static_cast<long>(names->size());
  long checks_taken = 0;
  for (long i = 0; i < files; ++i) {
    const std::string& name = (*names)[static_cast<std::size_t>(i)];
    const std::string output_name = name.substr(0, name.rfind('.')) + ".CN1";
    if (!copy_as_tx8conv_would(tx8conv::join_path(source, name),
                               tx8conv::join_path(target, output_name), buffer.get()))
      return 1;
    for (const long due = map_checks * (i + 1) / files; checks_taken < due; ++checks_taken)
      tx8conv::take_file_snapshot(map_path);
  }
  return 0;
}
