#include "base/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <io.h>

#include <filesystem>
#else
#include <unistd.h>
#endif

#include "base/native_path.h"

namespace tx8conv {
namespace {

// Reads of a file whose size the system reports as 0 (such as those under /proc) start
// with this much room.
constexpr std::size_t kFirstRoom = 4096;

#ifdef _WIN32

// Opens `path` for reading; -1 with errno set when that fails.
int open_for_reading(const std::string& path) {
  return _wopen(to_path(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

// Why `path` could not be opened: Windows refuses to open a folder with EACCES.
SmallFileStatus open_failure(const std::string& path, int error) {
  if (error == ENOENT) return SmallFileStatus::kMissing;
  std::error_code ignored;
  if (std::filesystem::is_directory(to_path(path), ignored)) return SmallFileStatus::kNotAFile;
  return SmallFileStatus::kUnreadable;
}

// The size of the regular file open as `fd`; -1 for anything else, or when the system
// cannot tell what it is.
long long regular_file_size(int fd) {
  struct _stat64 status;
  if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return -1;
  return status.st_size;
}

// Reads up to `size` bytes; -1 on an error.
long read_some(int fd, char* buffer, std::size_t size) {
  return _read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
}

// Closes the file; nothing was written, so a failure loses nothing.
void close_file(int fd) { _close(fd); }

#else

// Opens `path` for reading; -1 with errno set when that fails.
int open_for_reading(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer; O_NOCTTY keeps a terminal
  // from becoming the process's own.
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// Why `path` could not be opened: a missing name (also inside a path whose folder is a
// file), something that is no file (a socket gives ENXIO), or a refusal.
SmallFileStatus open_failure(const std::string&, int error) {
  if (error == ENOENT || error == ENOTDIR) return SmallFileStatus::kMissing;
  if (error == ENXIO) return SmallFileStatus::kNotAFile;
  return SmallFileStatus::kUnreadable;
}

// The size of the regular file open as `fd`; -1 for anything else, or when the system
// cannot tell what it is.
long long regular_file_size(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return status.st_size;
}

// Reads up to `size` bytes; -1 on an error. A signal that arrives meanwhile is no error.
long read_some(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(fd, buffer, size);
    if (count >= 0 || errno != EINTR) return static_cast<long>(count);
  }
}

// Closes the file; nothing was written, so a failure loses nothing.
void close_file(int fd) { ::close(fd); }

#endif

// Reads the open regular file `fd` of reported size `size` to its end, into no more than
// `largest_size` + 1 bytes: one byte over the bound shows a file that grew past it.
SmallFile read_to_end(int fd, std::size_t size, std::size_t largest_size) {
  SmallFile file;
  file.bytes.resize(std::max(size, std::min(kFirstRoom, largest_size)) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == file.bytes.size()) {
      if (filled > largest_size) return {SmallFileStatus::kTooLarge, {}};
      file.bytes.resize(std::min(2 * filled, largest_size + 1));
    }
    const long count = read_some(fd, file.bytes.data() + filled, file.bytes.size() - filled);
    if (count < 0) return {SmallFileStatus::kUnreadable, {}};
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  if (filled > largest_size) return {SmallFileStatus::kTooLarge, {}};
  file.bytes.resize(filled);
  file.status = SmallFileStatus::kRead;
  return file;
}

}  // namespace

SmallFile read_small_file(const std::string& path, std::size_t largest_size) {
  const int fd = open_for_reading(path);
  if (fd < 0) return {open_failure(path, errno), {}};
  SmallFile file;
  const long long size = regular_file_size(fd);
  if (size < 0) {
    file.status = SmallFileStatus::kNotAFile;
  } else if (static_cast<unsigned long long>(size) > largest_size) {
    file.status = SmallFileStatus::kTooLarge;
  } else {
    file = read_to_end(fd, static_cast<std::size_t>(size), largest_size);
  }
  close_file(fd);
  return file;
}

}  // namespace tx8conv
