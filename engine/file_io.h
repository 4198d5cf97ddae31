// The few file operations the engine needs, over the platform's C library, so that the
// same code runs on Linux and on Windows.
//
// Output files are written beside their final name and given it only when complete, so
// that a crash, a kill or a full disk never leaves a truncated program under that name.
#ifndef TX8CONV_ENGINE_FILE_IO_H_
#define TX8CONV_ENGINE_FILE_IO_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/convert.h"

namespace tx8conv {

// A program file opened for reading. Only a regular file (links followed) opens: a folder,
// a FIFO or a device never does, and opening never blocks.
class InputFile : public ByteSource {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() override;

  // Opens the regular file at `path`. Returns false when it is missing, unreadable or not
  // a regular file.
  bool open(const std::string& path);
  // True when `path` names this very file, whatever its spelling or links.
  bool is_same_file_as(const std::string& path) const;
  long read(char* buffer, std::size_t size) override;

 private:
#ifdef _WIN32
  std::FILE* file_ = nullptr;
  std::string path_;
#else
  int descriptor_ = -1;
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
#endif
};

// A file being written beside its final path, under no name until it is committed where
// the system can do that (Linux, on most local file systems), else under a temporary name.
class PendingOutput : public ByteSink {
 public:
  PendingOutput() = default;
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  ~PendingOutput() override;  // discards what was not committed

  // Creates the temporary file for `final_path`. Returns false when that fails.
  bool open(const std::string& final_path);
  bool write(std::string_view bytes) override;
  // Closes the temporary file and gives it the final path. Returns false (and removes the
  // temporary file) when any write, the close or the naming failed.
  bool commit();
  // Closes and removes the temporary file.
  void discard();

 private:
  // Creates the file under a fresh temporary name; true when that worked.
  bool open_named();
  // Closes the temporary file. Returns false when that failed.
  bool close_file();
#ifndef _WIN32
  // Commits a file that has no name yet.
  bool commit_unnamed();
#endif

#ifdef _WIN32
  std::FILE* file_ = nullptr;
#else
  int descriptor_ = -1;
  bool unnamed_ = false;  // created with O_TMPFILE: no name until committed
#endif
  std::string temp_path_;
  std::string final_path_;
  bool failed_ = false;
};

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_FILE_IO_H_
