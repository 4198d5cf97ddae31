#include "base/temporary_name.h"

#include <cerrno>
#include <chrono>
#include <filesystem>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/native_path.h"

namespace tx8conv {
namespace {

constexpr std::string_view kLead = ".tx8conv-";
constexpr std::string_view kTail = ".tmp";

int current_process_id() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

#ifdef _WIN32

// An open temporary file is never shared for deletion, so deleting fails while any process
// has it open.
bool remove_if_leftover(const std::filesystem::path& path, std::string_view) {
  return DeleteFileW(path.c_str()) != 0;
}

#else

// True when the process `pid` runs on this machine (one that only we may not signal runs).
bool process_runs(std::string_view pid) {
  if (pid.size() > 9) return false;  // no process number of this machine is that long
  const pid_t number = static_cast<pid_t>(std::stol(std::string(pid)));
  return number > 0 && (::kill(number, 0) == 0 || errno == EPERM);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool remove_if_leftover(const std::filesystem::path& path, std::string_view pid) {
  if (process_runs(pid)) return false;
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (descriptor < 0) return false;
  struct stat opened, named;
  // The lock is free once no process has the file open; the name must still be that file.
  const bool leftover = ::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) &&
                        ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
                        ::lstat(path.c_str(), &named) == 0 && same_file(opened, named);
  const bool removed = leftover && ::unlink(path.c_str()) == 0;
  ::close(descriptor);
  return removed;
}

#endif

}  // namespace

std::string create_beside(const std::string& final_path,
                          const std::function<bool(const std::string& path)>& create) {
  // The process id and a clock stamp keep names of concurrent runs and threads apart; a
  // name taken nevertheless is skipped.
  const std::string stem = std::string(kLead) + std::to_string(current_process_id()) + "-";
  const std::filesystem::path folder = to_path(final_path).parent_path();
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path =
        from_path(folder / to_path(stem + std::to_string(stamp + attempt) + std::string(kTail)));
    if (create(path)) return path;
    if (errno != EEXIST) break;
  }
  return "";
}

bool is_temporary_name(std::string_view name) {
  if (!name.starts_with(kLead) || !name.ends_with(kTail)) return false;
  const std::string_view middle =
      name.substr(kLead.size(), name.size() - kLead.size() - kTail.size());
  const std::size_t dash = middle.find('-');
  // The clock stamp may be negative on some systems.
  std::string_view stamp = dash == std::string_view::npos ? "" : middle.substr(dash + 1);
  if (stamp.starts_with('-')) stamp.remove_prefix(1);
  return dash != std::string_view::npos && all_digits(middle.substr(0, dash)) && all_digits(stamp);
}

#ifndef _WIN32
void hold_temporary(int descriptor) {
  // Where the file system has no locks, a leftover is only told by its process being gone.
  ::flock(descriptor, LOCK_EX | LOCK_NB);
}
#endif

std::size_t remove_leftover_temporaries(const std::string& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(to_path(folder), error);
  std::size_t removed = 0;
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = from_path(it->path().filename());
    if (!is_temporary_name(name)) continue;
    const std::string_view pid = std::string_view(name).substr(kLead.size());
    if (remove_if_leftover(it->path(), pid.substr(0, pid.find('-')))) ++removed;
  }
  return removed;
}

}  // namespace tx8conv
