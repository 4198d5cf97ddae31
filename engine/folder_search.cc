/*
 * Matches entry names against a wildcard mask and lists the matching entries of one folder. Both
 * name and mask are first turned by name_key into strings of code points with case folded, so '?'
 * takes one character, not one byte. matches_wildcards does the matching, and matches_mask adds a
 * second try for masks ending in ".*". find_matching_entries reads the whole folder, drops
 * temporary names, filters with matches_mask and sorts the result.
 */
#include "engine/folder_search.h"

#include <algorithm>
#include <filesystem>

#include "base/native_path.h"
#include "base/temporary_name.h"
#include "base/utf8.h"

namespace tx8conv {
namespace {

// Wildcard matching, character by character with letter case folded, with one backtracking
// point for the last '*': linear in practice and never exponential, whatever the mask.
bool matches_wildcards(std::u32string_view name, std::u32string_view mask) {
  // n and m walk the name and the mask; star is the mask position of the last '*' and star_name
  // the name position where that star's run currently ends.
  std::size_t n = 0, m = 0;
  std::size_t star = std::string_view::npos, star_name = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == U'*') {
      star = m++;
      star_name = n;
    } else if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
      ++m;
      ++n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == U'*') ++m;
  return m == mask.size();
}

}  // namespace

bool matches_mask(std::string_view name, std::string_view mask) {
  // Without this check an empty mask would match an empty name.
  if (mask.empty()) return false;
  const std::u32string name_chars = name_key(name);
  const std::u32string mask_chars = name_key(mask);
  if (matches_wildcards(name_chars, mask_chars)) return true;
  // "PART.*" finds "PART" too, as the Windows search does.
  const std::u32string_view mask_view = mask_chars;
  // "PART" fails "PART.*" because the '.' finds no match, so the mask is retried without ".*", but
  // only for names without a dot. The size check keeps the mask ".*" from becoming empty.
  return mask_view.size() > 2 && mask_view.ends_with(U".*") &&
         name_chars.find(U'.') == std::u32string::npos &&
         matches_wildcards(name_chars, mask_view.substr(0, mask_view.size() - 2));
}

std::optional<std::vector<std::string>> find_matching_entries(const std::string& folder,
                                                              std::string_view mask) {
  std::error_code error;
  std::filesystem::directory_iterator it(to_path(folder), error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::string name = from_path(it->path().filename());
    if (!is_temporary_name(name) && matches_mask(name, mask)) names.push_back(std::move(name));
  }
  // An error while listing gives nullopt rather than a partial list.
  if (error) return std::nullopt;
  // Plain byte order, so ".x" sorts before "A.CNC", which sorts before "a.CNC" and "b.cnc".
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tx8conv
