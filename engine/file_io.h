// The few file operations the engine needs, over the platform's C library, so that the
// same code runs on Linux and on Windows.
//
// Output files are written beside their final name and renamed over it when complete, so
// that a crash, a kill or a full disk never leaves a truncated program under that name.
#ifndef TX8CONV_ENGINE_FILE_IO_H_
#define TX8CONV_ENGINE_FILE_IO_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/convert.h"

namespace tx8conv {

// The folder separator of the platform, and every character that separates folders there.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr std::string_view kPathSeparators = "/";
#endif

// The number of characters of a file name. Names are UTF-8 on every platform
// (settings/native_path.h), so a character may take several bytes.
std::size_t name_length(std::string_view name);

// True when `path` ends with a folder separator.
bool ends_with_separator(std::string_view path);

// `folder` and `name` joined with a separator, unless `folder` already ends with one.
std::string join_path(std::string_view folder, std::string_view name);

// True when `path` names a regular file (after following links).
bool is_regular_file(const std::string& path);

// True when both paths name the same existing file, whatever their spelling or links.
bool is_same_file(const std::string& a, const std::string& b);

// Reads a whole file opened for binary reading.
class FileSource : public ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  long read(char* buffer, std::size_t size) override;

 private:
  std::FILE* file_;
};

// A file being written under a temporary name beside its final path.
class PendingOutput : public ByteSink {
 public:
  PendingOutput() = default;
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  ~PendingOutput() override;  // discards what was not committed

  // Creates the temporary file for `final_path`. Returns false when that fails.
  bool open(const std::string& final_path);
  bool write(std::string_view bytes) override;
  // Closes the temporary file and renames it to the final path. Returns false (and
  // removes the temporary file) when any write, the close or the rename failed.
  bool commit();
  // Closes and removes the temporary file.
  void discard();

 private:
  std::FILE* file_ = nullptr;
  std::string temp_path_;
  std::string final_path_;
  bool failed_ = false;
};

// Opens `path` for binary reading, or returns null.
std::FILE* open_for_reading(const std::string& path);

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_FILE_IO_H_
