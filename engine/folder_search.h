// Finding the files of a run: the entries of one folder whose names match a wildcard mask.
//
// Masks follow the Windows search: '*' stands for any run of characters, '?' for exactly
// one (an umlaut is one character, though UTF-8 gives it two bytes), every other character
// for itself with letter case ignored as base/utf8.h says, and a mask that ends in ".*"
// also matches names without a dot, so "*.*" matches every name. Folders are entries like
// files; the program's own temporary files (base/temporary_name.h) are never listed. The entries
// come sorted by name, byte by byte, so that a run is reproducible; the list is complete before the
// first file is converted, so outputs written into the same folder are never found again.
#ifndef TX8CONV_ENGINE_FOLDER_SEARCH_H_
#define TX8CONV_ENGINE_FOLDER_SEARCH_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tx8conv {

// True when `name` matches the wildcard `mask`. An empty mask matches nothing.
bool matches_mask(std::string_view name, std::string_view mask);

// The names of the entries of `folder` that match `mask`, sorted; nullopt when the folder
// cannot be read.
std::optional<std::vector<std::string>> find_matching_entries(const std::string& folder,
                                                              std::string_view mask);

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_FOLDER_SEARCH_H_
