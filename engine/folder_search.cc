#include "engine/folder_search.h"

#include <algorithm>
#include <filesystem>

#include "base/native_path.h"

namespace tx8conv {
namespace {

char fold_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Wildcard matching with one backtracking point for the last '*': linear in practice and
// never exponential, whatever the mask.
bool matches_wildcards(std::string_view name, std::string_view mask) {
  std::size_t n = 0, m = 0;
  std::size_t star = std::string_view::npos, star_name = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      star_name = n;
    } else if (m < mask.size() && (mask[m] == '?' || fold_case(mask[m]) == fold_case(name[n]))) {
      ++m;
      ++n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool matches_mask(std::string_view name, std::string_view mask) {
  if (mask.empty()) return false;
  if (matches_wildcards(name, mask)) return true;
  // "PART.*" finds "PART" too, as the Windows search does.
  return mask.size() > 2 && mask.ends_with(".*") && name.find('.') == std::string_view::npos &&
         matches_wildcards(name, mask.substr(0, mask.size() - 2));
}

std::optional<std::vector<std::string>> find_matching_entries(const std::string& folder,
                                                              std::string_view mask) {
  std::error_code error;
  std::filesystem::directory_iterator it(to_path(folder), error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::string name = from_path(it->path().filename());
    if (matches_mask(name, mask)) names.push_back(std::move(name));
  }
  if (error) return std::nullopt;
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tx8conv
