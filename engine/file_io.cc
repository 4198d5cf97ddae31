#include "engine/file_io.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string_view>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "settings/native_path.h"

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

}  // namespace

std::size_t name_length(std::string_view name) {
  std::size_t characters = 0;
  for (char c : name) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return characters;
}

bool ends_with_separator(std::string_view path) {
  return !path.empty() && kPathSeparators.find(path.back()) != std::string_view::npos;
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!ends_with_separator(folder)) path += kPathSeparator;
  path += name;
  return path;
}

bool is_regular_file(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(to_path(path), error);
}

bool is_same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::equivalent(to_path(a), to_path(b), error);
}

std::FILE* open_for_reading(const std::string& path) { return open_file(path, "rb"); }

long FileSource::read(char* buffer, std::size_t size) {
  const std::size_t count = std::fread(buffer, 1, size, file_);
  if (count == 0 && std::ferror(file_)) return -1;
  return static_cast<long>(count);
}

PendingOutput::~PendingOutput() { discard(); }

bool PendingOutput::open(const std::string& final_path) {
  final_path_ = final_path;
  failed_ = false;
  // A fresh name for every attempt; the dot keeps it out of ordinary listings. It does not
  // hold the output's name, so that an output name of any valid length can be written.
  const fs::path target = to_path(final_path);
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
    const std::string name = ".tx8conv-" + std::to_string(current_process_id()) + "-" +
                             std::to_string(stamp + attempt) + ".tmp";
    temp_path_ = from_path(target.parent_path() / to_path(name));
    file_ = create_new_file(temp_path_);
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
  if (!failed_ && closed) fs::rename(to_path(temp_path_), to_path(final_path_), error);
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
  std::error_code ignored;
  if (!temp_path_.empty()) fs::remove(to_path(temp_path_), ignored);
  temp_path_.clear();
}

}  // namespace tx8conv
