// Temporary files beside a final path, for writes that must give a file its name only when
// it is complete (outputs, the saved options, profile files).
#ifndef TX8CONV_BASE_TEMPORARY_NAME_H_
#define TX8CONV_BASE_TEMPORARY_NAME_H_

#include <functional>
#include <string>

namespace tx8conv {

// Calls `create` with fresh temporary paths in the folder of `final_path` until it returns
// true, or until it fails for another reason than the name being taken (errno EEXIST).
// Returns the path it created, or "" when none. The names begin with a dot, which keeps a
// stray one out of ordinary listings, and do not hold the final name, so that a final name
// of any valid length can be written.
std::string create_beside(const std::string& final_path,
                          const std::function<bool(const std::string& path)>& create);

}  // namespace tx8conv

#endif  // TX8CONV_BASE_TEMPORARY_NAME_H_
