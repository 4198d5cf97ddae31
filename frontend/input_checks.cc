#include "frontend/input_checks.h"

#include <filesystem>

#include "base/native_path.h"
#include "base/utf8.h"

namespace tx8conv {
namespace fs = std::filesystem;

bool is_valid_mask(std::string_view mask) {
  return mask.find_first_of("\\/:\"<>|") == std::string_view::npos;
}

std::string_view extension_problem(std::string_view extension) {
  if (extension.find_first_of("\\/:*?\"<>|") != std::string_view::npos)
    return kInvalidExtensionMessage;
  if (extension.empty() || count_characters(extension) > 3) return kExtensionLengthMessage;
  return {};
}

bool folder_exists(const std::string& folder) {
  std::error_code error;
  return !folder.empty() && fs::is_directory(to_path(folder), error);
}

bool create_folder(const std::string& folder) {
  std::error_code error;
  // create_directory also "succeeds" for a folder that exists; the caller asked because
  // there was none, so any existing entry of that name means failure.
  const fs::path path = to_path(folder);
  return !folder.empty() && !fs::exists(fs::symlink_status(path, error)) &&
         fs::create_directory(path, error) && !error;
}

std::string startup_folder() {
  std::error_code error;
  std::string folder = from_path(fs::current_path(error));
  if (!ends_with_separator(folder)) folder += kPathSeparator;
  return folder;
}

}  // namespace tx8conv
