// Temporary files beside a final path, for writes that must give a file its name only when
// it is complete (outputs, the saved options, profile files).
//
// A temporary name is ".tx8conv-PID-STAMP.tmp": it begins with a dot, which keeps it out of
// ordinary listings, and never holds the final name, so that a final name of any valid
// length can be written. A run that is killed may leave one behind. Such a leftover is told
// from a file that a running conversion writes by a lock: every process holds an exclusive
// lock on each temporary file it has open (on Windows an open temporary file cannot be
// deleted at all), and a leftover is one whose lock is free and whose process, when it is
// one of this machine, is gone.
#ifndef TX8CONV_BASE_TEMPORARY_NAME_H_
#define TX8CONV_BASE_TEMPORARY_NAME_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tx8conv {

// Calls `create` with fresh temporary paths in the folder of `final_path` until it returns
// true, or until it fails for another reason than the name being taken (errno EEXIST).
// Returns the path it created, or "" when none.
std::string create_beside(const std::string& final_path,
                          const std::function<bool(const std::string& path)>& create);

// True when the bare file name `name` has the form of a temporary name.
bool is_temporary_name(std::string_view name);

#ifndef _WIN32
// Takes the lock that marks the temporary file open at `descriptor` as in use.
void hold_temporary(int descriptor);
#endif

// Removes the files in `folder` with temporary names that are leftovers (see above).
// Returns how many were removed; a folder that cannot be read has none.
std::size_t remove_leftover_temporaries(const std::string& folder);

}  // namespace tx8conv

#endif  // TX8CONV_BASE_TEMPORARY_NAME_H_
