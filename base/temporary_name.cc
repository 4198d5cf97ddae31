#include "base/temporary_name.h"

#include <cerrno>
#include <chrono>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "base/native_path.h"

namespace tx8conv {
namespace {

int current_process_id() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

}  // namespace

std::string create_beside(const std::string& final_path,
                          const std::function<bool(const std::string& path)>& create) {
  // The process id and a clock stamp keep names of concurrent runs and threads apart; a
  // name taken nevertheless is skipped.
  const std::string stem = ".tx8conv-" + std::to_string(current_process_id()) + "-";
  const std::filesystem::path folder = to_path(final_path).parent_path();
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path =
        from_path(folder / to_path(stem + std::to_string(stamp + attempt) + ".tmp"));
    if (create(path)) return path;
    if (errno != EEXIST) break;
  }
  return "";
}

}  // namespace tx8conv
