#include "engine/temp_folder.h"

#include <random>

namespace tx8conv {

TempFolder::TempFolder() {
  std::random_device entropy;
  const auto base = std::filesystem::temp_directory_path();
  // Tests of several builds may run at once: every folder gets a name of its own.
  do {
    path_ = base / ("tx8conv-test-" + std::to_string(entropy()) + std::to_string(entropy()));
  } while (!std::filesystem::create_directory(path_));
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tx8conv
