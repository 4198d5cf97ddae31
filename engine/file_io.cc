#include "engine/file_io.h"

#include <cerrno>
#include <filesystem>
#include <string_view>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/native_path.h"
#include "base/temporary_name.h"

namespace tx8conv {
namespace fs = std::filesystem;

#ifdef _WIN32

InputFile::~InputFile() {
  if (file_) std::fclose(file_);
}

bool InputFile::open(const std::string& path) {
  if (!is_regular_file(path)) return false;
  file_ = open_file(path, "rb");
  path_ = path;
  return file_ != nullptr;
}

bool InputFile::is_same_file_as(const std::string& path) const {
  std::error_code error;
  return fs::equivalent(to_path(path_), to_path(path), error);
}

long InputFile::read(char* buffer, std::size_t size) {
  const std::size_t count = std::fread(buffer, 1, size, file_);
  if (count == 0 && std::ferror(file_)) return -1;
  return static_cast<long>(count);
}

#else

InputFile::~InputFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool InputFile::open(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor_ < 0) return false;
  struct stat status;
  if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor_);
    descriptor_ = -1;
    return false;
  }
  device_ = status.st_dev;
  inode_ = status.st_ino;
  return true;
}

bool InputFile::is_same_file_as(const std::string& path) const {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_;
}

long InputFile::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(descriptor_, buffer, size);
    if (count >= 0 || errno != EINTR) return static_cast<long>(count);
  }
}

#endif

PendingOutput::~PendingOutput() { discard(); }

namespace {

#ifndef _WIN32
// An unnamed file gets its name through its entry in /proc, so it needs /proc.
bool can_name_unnamed_files() {
  static const bool proc_mounted = ::access("/proc/self/fd", X_OK) == 0;
  return proc_mounted;
}

std::string descriptor_path(int descriptor) {
  return "/proc/self/fd/" + std::to_string(descriptor);
}

bool link_descriptor(int descriptor, const std::string& path) {
  return ::linkat(AT_FDCWD, descriptor_path(descriptor).c_str(), AT_FDCWD, path.c_str(),
                  AT_SYMLINK_FOLLOW) == 0;
}
#endif

}  // namespace

bool PendingOutput::open(const std::string& final_path) {
  final_path_ = final_path;
  failed_ = false;
#if !defined(_WIN32) && defined(O_TMPFILE)
  // An unnamed file costs the folder one change instead of two (a create and a rename), and
  // vanishes by itself when the process dies. Not every file system makes one.
  if (can_name_unnamed_files()) {
    const std::string folder = from_path(to_path(final_path).parent_path());
    descriptor_ =
        ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    unnamed_ = descriptor_ >= 0;
    if (unnamed_) return true;
  }
#endif
  return open_named();
}

bool PendingOutput::open_named() {
  temp_path_ = create_beside(final_path_, [this](const std::string& path) {
#ifdef _WIN32
    file_ = create_new_file(path);
    return file_ != nullptr;
#else
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return descriptor_ >= 0;
#endif
  });
  return !temp_path_.empty();
}

bool PendingOutput::write(std::string_view bytes) {
#ifdef _WIN32
  if (failed_ || !file_) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
#else
  if (failed_ || descriptor_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      failed_ = true;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
#endif
  return !failed_;
}

bool PendingOutput::close_file() {
#ifdef _WIN32
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
#else
  const bool closed = ::close(descriptor_) == 0;
  descriptor_ = -1;
#endif
  return closed;
}

bool PendingOutput::commit() {
#ifndef _WIN32
  if (unnamed_) return commit_unnamed();
#endif
  if (temp_path_.empty()) return false;
  const bool closed = close_file();
  std::error_code error;
  if (!failed_ && closed) fs::rename(to_path(temp_path_), to_path(final_path_), error);
  if (failed_ || !closed || error) {
    discard();
    return false;
  }
  temp_path_.clear();
  return true;
}

#ifndef _WIN32
bool PendingOutput::commit_unnamed() {
  unnamed_ = false;
  if (!failed_ && link_descriptor(descriptor_, final_path_)) {
    if (close_file()) return true;
    ::unlink(final_path_.c_str());  // the name is ours since the link, the text may be short
    return false;
  }
  // An output of that name exists. Replacing it in one step takes a name of our own first.
  if (!failed_ && errno == EEXIST) {
    temp_path_ = create_beside(final_path_, [this](const std::string& path) {
      return link_descriptor(descriptor_, path);
    });
    if (!temp_path_.empty()) return commit();
  }
  close_file();
  return false;
}
#endif

void PendingOutput::discard() {
#ifndef _WIN32
  if (unnamed_) {
    unnamed_ = false;
    close_file();
    return;
  }
#endif
  if (temp_path_.empty()) return;
#ifdef _WIN32
  if (file_) close_file();
#else
  if (descriptor_ >= 0) close_file();
#endif
  std::error_code ignored;
  fs::remove(to_path(temp_path_), ignored);
  temp_path_.clear();
}

}  // namespace tx8conv
