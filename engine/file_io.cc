#include "engine/file_io.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/native_path.h"
#include "base/temporary_name.h"

namespace tx8conv {
namespace fs = std::filesystem;

namespace {

// Lets `faults` fail an open with `error`; true when it did (errno is set then).
bool fault_fails_open(int error) {
  if (error == 0) return false;
  errno = error;
  return true;
}

// Tells a test's `faults`, when given, that an open they let through failed after all, so
// that they count no file open that is not. Returns false.
bool open_failed(FileFaults* faults) {
  if (faults) faults->closed();
  return false;
}

}  // namespace

#ifdef _WIN32

namespace {

// The identity of the file open as `handle`: its volume and file number, size and last write.
std::optional<FileIdentity> identity_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  FileIdentity identity;
  identity.device = info.dwVolumeSerialNumber;
  identity.inode = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  identity.size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  identity.modified_ns = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 |
       info.ftLastWriteTime.dwLowDateTime) *
      100);
  return identity;
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::string& path) {
  // No access asked for: this opens whatever sharing the file's writer allows.
  const HANDLE handle =
      CreateFileW(to_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = identity_of_handle(handle);
  CloseHandle(handle);
  return identity;
}

InputFile::~InputFile() {
  if (file_) std::fclose(file_);
  if (file_ && faults_) faults_->closed();
}

bool InputFile::open(const std::string& path, FileFaults* faults) {
  if (faults && fault_fails_open(faults->open_input(path))) return false;
  if (!is_regular_file(path) || !(file_ = open_file(path, "rb"))) return open_failed(faults);
  path_ = path;
  faults_ = faults;
  identity_ = identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_))))
                  .value_or(FileIdentity());
  return true;
}

bool InputFile::is_same_file_as(const std::string& path) const {
  std::error_code error;
  return fs::equivalent(to_path(path_), to_path(path), error);
}

long InputFile::read(char* buffer, std::size_t size) {
  if (faults_ && !fit_to_room(size)) return -1;
  const std::size_t count = std::fread(buffer, 1, size, file_);
  if (count == 0 && std::ferror(file_)) return -1;
  bytes_read_ += count;
  return static_cast<long>(count);
}

bool InputFile::unchanged_since_open() const {
  return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_)))) ==
             identity_ &&
         identity_of(path_) == identity_;
}

#else

namespace {

FileIdentity identity_from(const struct stat& status) {
  FileIdentity identity;
  identity.device = status.st_dev;
  identity.inode = status.st_ino;
  identity.size = static_cast<std::uint64_t>(status.st_size);
  identity.modified_ns =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  return identity;
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return identity_from(status);
}

InputFile::~InputFile() {
  if (descriptor_ < 0) return;
  ::close(descriptor_);
  if (faults_) faults_->closed();
}

bool InputFile::open(const std::string& path, FileFaults* faults) {
  if (faults && fault_fails_open(faults->open_input(path))) return false;
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor_ < 0) return open_failed(faults);
  struct stat status;
  if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor_);
    descriptor_ = -1;
    return open_failed(faults);
  }
  path_ = path;
  identity_ = identity_from(status);
  faults_ = faults;
  return true;
}

bool InputFile::is_same_file_as(const std::string& path) const {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && status.st_dev == identity_.device &&
         status.st_ino == identity_.inode;
}

long InputFile::read(char* buffer, std::size_t size) {
  if (faults_ && !fit_to_room(size)) return -1;
  for (;;) {
    const ssize_t count = ::read(descriptor_, buffer, size);
    if (count >= 0) bytes_read_ += static_cast<std::uint64_t>(count);
    if (count >= 0 || errno != EINTR) return static_cast<long>(count);
  }
}

bool InputFile::unchanged_since_open() const {
  struct stat status;
  if (::fstat(descriptor_, &status) != 0 || !(identity_from(status) == identity_)) return false;
  return identity_of(path_) == identity_;
}

#endif

bool InputFile::fit_to_room(std::size_t& size) const {
  const std::uint64_t room = faults_->input_room(path_);
  if (bytes_read_ >= room) {
    errno = EIO;
    return false;
  }
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, room - bytes_read_));
  return true;
}

bool name_too_long(const std::string& path) {
  const std::size_t separator = path.find_last_of(kPathSeparators);
  const std::string_view name =
      separator == std::string::npos ? path : std::string_view(path).substr(separator + 1);
#ifdef _WIN32
  return to_path(name).native().size() > 255;  // UTF-16 units, on every Windows file system
#else
  // Every file system of Linux holds names this long (encrypted folders hold the fewest), so
  // that only a long name costs the question to the system.
  constexpr std::size_t kNameEveryFileSystemHolds = 143;
  if (name.size() <= kNameEveryFileSystemHolds) return false;
  const std::string folder = separator == std::string::npos ? "." : path.substr(0, separator + 1);
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return longest > 0 && name.size() > static_cast<std::size_t>(longest);
#endif
}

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

bool PendingOutput::open(const std::string& final_path, FileFaults* faults) {
  final_path_ = final_path;
  failed_ = false;
  room_ = UINT64_MAX;
  if (faults && fault_fails_open(faults->create_output(final_path))) return false;
  if (faults) room_ = faults->output_room(final_path);
#if !defined(_WIN32) && defined(O_TMPFILE)
  // An unnamed file costs the folder one change instead of two (a create and a rename), and
  // vanishes by itself when the process dies. Not every file system makes one.
  if (can_name_unnamed_files()) {
    const std::string folder = from_path(to_path(final_path).parent_path());
    descriptor_ =
        ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    unnamed_ = descriptor_ >= 0;
    if (unnamed_) {
      // The name it may get for a moment when it replaces an output must not look left over.
      hold_temporary(descriptor_);
      faults_ = faults;
      return true;
    }
  }
#endif
  if (!open_named()) return open_failed(faults);
  faults_ = faults;
  return true;
}

bool PendingOutput::open_named() {
  temp_path_ = create_beside(final_path_, [this](const std::string& path) {
#ifdef _WIN32
    file_ = create_new_file(path);
    return file_ != nullptr;
#else
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor_ >= 0) hold_temporary(descriptor_);
    return descriptor_ >= 0;
#endif
  });
  return !temp_path_.empty();
}

bool PendingOutput::write(std::string_view bytes) {
  if (failed_) return false;
  if (bytes.size() > room_) {  // a test's full disk: what fits is written, then it fails
    write_all(bytes.substr(0, static_cast<std::size_t>(room_)));
    errno = ENOSPC;
    failed_ = true;
    return false;
  }
  if (room_ != UINT64_MAX) room_ -= bytes.size();
  if (!write_all(bytes)) failed_ = true;
  return !failed_;
}

bool PendingOutput::write_all(std::string_view bytes) {
#ifdef _WIN32
  return file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
#else
  if (descriptor_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
#endif
}

bool PendingOutput::close_file() {
#ifdef _WIN32
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
#else
  const bool closed = ::close(descriptor_) == 0;
  descriptor_ = -1;
#endif
  if (faults_) faults_->closed();
  faults_ = nullptr;
  return closed;
}

bool PendingOutput::commit() {
#ifndef _WIN32
  if (unnamed_) return commit_unnamed();
#endif
  if (temp_path_.empty()) return false;
  const bool closed = close_file();
  std::error_code error;
  if (!failed_ && closed && reveal_file(temp_path_))
    fs::rename(to_path(temp_path_), to_path(final_path_), error);
  else
    failed_ = true;
  if (failed_ || error) {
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
