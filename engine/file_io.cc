#include "engine/file_io.h"

#include <fcntl.h>

#include <chrono>
#include <cerrno>
#include <filesystem>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace tx8conv {
namespace fs = std::filesystem;

namespace {

int current_process_id() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

// Creates `path` for writing only if it does not exist yet.
std::FILE* create_exclusive(const std::string& path) {
#ifdef _WIN32
  const int fd = _open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, 0666);
  return fd < 0 ? nullptr : _fdopen(fd, "wb");
#else
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  if (!file) ::close(fd);
  return file;
#endif
}

}  // namespace

std::size_t name_length(std::string_view name) {
#ifdef _WIN32
  return name.size();
#else
  std::size_t characters = 0;
  for (char c : name) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return characters;
#endif
}

bool ends_with_separator(std::string_view path) {
  if (path.empty()) return false;
#ifdef _WIN32
  return path.back() == '\\' || path.back() == '/';
#else
  return path.back() == '/';
#endif
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!ends_with_separator(folder)) path += kPathSeparator;
  path += name;
  return path;
}

bool is_regular_file(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool is_same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

std::FILE* open_for_reading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

long FileSource::read(char* buffer, std::size_t size) {
  const std::size_t count = std::fread(buffer, 1, size, file_);
  if (count == 0 && std::ferror(file_)) return -1;
  return static_cast<long>(count);
}

PendingOutput::~PendingOutput() { discard(); }

bool PendingOutput::open(const std::string& final_path) {
  final_path_ = final_path;
  failed_ = false;
  // A fresh name for every attempt; the dot keeps it out of ordinary listings.
  const fs::path target(final_path);
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
    const std::string name = "." + target.filename().string() + ".tx8conv-" +
                             std::to_string(current_process_id()) + "-" +
                             std::to_string(stamp + attempt);
    temp_path_ = (target.parent_path() / name).string();
    file_ = create_exclusive(temp_path_);
    if (!file_ && errno != EEXIST) break;
  }
  if (!file_) temp_path_.clear();
  return file_ != nullptr;
}

bool PendingOutput::write(std::string_view bytes) {
  if (failed_ || !file_) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  return !failed_;
}

bool PendingOutput::commit() {
  if (!file_) return false;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  std::error_code error;
  if (!failed_ && closed) fs::rename(temp_path_, final_path_, error);
  if (failed_ || !closed || error) {
    discard();
    return false;
  }
  temp_path_.clear();
  return true;
}

void PendingOutput::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_path_.empty()) std::remove(temp_path_.c_str());
  temp_path_.clear();
}

}  // namespace tx8conv
