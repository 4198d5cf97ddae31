// For tests: the kinds of entry that the name of a settings file (the options file, the
// subroutine map) can stand for, from a usable file to ones that would hang a reader,
// exhaust its memory or fail it, with what reading them must give.
#ifndef TX8CONV_BASE_SETTINGS_FILE_CASES_H_
#define TX8CONV_BASE_SETTINGS_FILE_CASES_H_

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/small_file.h"

namespace tx8conv {

struct SettingsFileCase {
  std::string name;        // what the entry is
  SmallFileStatus status;  // what read_small_file gives for it
  std::string skipped;     // why the entry cannot be made here; empty: it can
  std::function<void(const std::filesystem::path& path)> make;  // makes it at `path`
};

// The cases for a reader that allows `largest_size` bytes: a file of `contents`, one of
// `contents` padded with `padding_line` repeated to one byte over the bound (it would be
// usable were it read), a folder, a FIFO, a link to /dev/zero, a file whose reading fails
// for every user (a link to /proc/self/mem), one without read permission (which root
// reads all the same, so it is skipped for root), a missing name and a link to nothing.
std::vector<SettingsFileCase> settings_file_cases(std::string_view contents,
                                                  std::string_view padding_line,
                                                  std::size_t largest_size);

// What the entry at `path` is and holds, found without opening anything but a regular file
// (links are not followed): for a check that it stayed as it was.
std::string entry_state(const std::filesystem::path& path);

}  // namespace tx8conv

#endif  // TX8CONV_BASE_SETTINGS_FILE_CASES_H_
